# .NET add-in assemblies compiled with Debian's mcs, for the readers of an
# assembly's own declaration and the tests of registry-free add-ins. They land
# in <build>/tests/netaddins/<Name>.dll (test::binaryPath("tests/netaddins/...")):
#   Autodesk.Inventor.Interop  the stand-in interop assembly (Inventor.ApplicationAddInServer)
#   AddinProgId          [Guid] and [ProgId]
#   AddinNoProgId        [Guid] only: VantrelTest.Widgets.WidgetAddin
#   AddinNested          a nested add-in class: VantrelTest.Outer+Inner
#   AddinSeveral         three add-in classes, the first without [Guid]
#   AddinNone            [Guid] classes that implement other interfaces
#   AddinNet8            TargetFramework .NETCoreApp,Version=v8.0
#   AddinNet10           TargetFramework .NETCoreApp,Version=v10.0
#   AddinNet48           TargetFramework .NETFramework,Version=v4.8
#   AddinNet8Twin        AddinNet48's class and [Guid] again, built for .NET 8
#   AddinOwnInterface    defines Inventor.ApplicationAddInServer itself
#   AddinSystemRuntime   references System.Runtime (a stand-in) besides mscorlib
#   AddinAbstractBase    an abstract [Guid] base class and its concrete [Guid] subclass
#   AddinHiddenFirst     internal, nested-in-internal, [ComVisible(false)] and interface
#                        add-in types before the public class
#   AddinInherited       the interface from a base class's base class
find_program(VANTREL_MCS mcs REQUIRED)
set(VANTREL_NET_ADDIN_SOURCE ${CMAKE_CURRENT_LIST_DIR})
set(VANTREL_NET_ADDIN_DIR ${CMAKE_BINARY_DIR}/tests/netaddins)
set(vantrel_net_addin_outputs)

# vantrel_net_addin(<name> [REFERENCES <assembly name>...]): compiles <name>.cs
# to <name>.dll (or the OUTPUT name given) referencing the given fixtures.
function(vantrel_net_addin name)
  cmake_parse_arguments(arg "" "OUTPUT" "REFERENCES" ${ARGN})
  if(NOT arg_OUTPUT)
    set(arg_OUTPUT ${name})
  endif()
  set(out ${VANTREL_NET_ADDIN_DIR}/${arg_OUTPUT}.dll)
  set(refs)
  set(deps ${VANTREL_NET_ADDIN_SOURCE}/${name}.cs)
  foreach(ref ${arg_REFERENCES})
    list(APPEND refs -r:${VANTREL_NET_ADDIN_DIR}/${ref}.dll)
    list(APPEND deps ${VANTREL_NET_ADDIN_DIR}/${ref}.dll)
  endforeach()
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VANTREL_NET_ADDIN_DIR}
    COMMAND ${VANTREL_MCS} -nologo -target:library -out:${out} ${refs}
            ${VANTREL_NET_ADDIN_SOURCE}/${name}.cs
    DEPENDS ${deps} VERBATIM)
  set(vantrel_net_addin_outputs ${vantrel_net_addin_outputs} ${out} PARENT_SCOPE)
endfunction()

vantrel_net_addin(InventorInterop OUTPUT Autodesk.Inventor.Interop)
vantrel_net_addin(SystemRuntime OUTPUT System.Runtime)
foreach(addin AddinProgId AddinNoProgId AddinNested AddinSeveral AddinNone AddinNet8 AddinNet10 AddinNet48 AddinNet8Twin
        AddinAbstractBase AddinHiddenFirst AddinInherited)
  vantrel_net_addin(${addin} REFERENCES Autodesk.Inventor.Interop)
endforeach()
vantrel_net_addin(AddinOwnInterface)
vantrel_net_addin(AddinSystemRuntime REFERENCES Autodesk.Inventor.Interop System.Runtime)
add_custom_target(vantrel_net_addins ALL DEPENDS ${vantrel_net_addin_outputs})
