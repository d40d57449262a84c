# Run by the vantrel_setup target (cmake -P): stages the programs, the
# built-in templates and the documents, signs the programs with VANTREL_SIGN_COMMAND when it is set, and
# compiles vantrel-setup.nsi, which makensis signs too (with its uninstaller).
# A failure leaves no setup behind.
cmake_minimum_required(VERSION 3.20)

set(sign "$ENV{VANTREL_SIGN_COMMAND}")
string(STRIP "${sign}" sign)

# Runs the sign command on one file, as a shell of this machine runs it.
function(sign_file file)
  if(CMAKE_HOST_WIN32)
    file(TO_NATIVE_PATH "${file}" native)
    string(REPLACE "%1" "${native}" command "${sign}")
    execute_process(COMMAND cmd /c "${command}" RESULT_VARIABLE result)
  else()
    string(REPLACE "%1" "${file}" command "${sign}")
    execute_process(COMMAND sh -c "${command}" RESULT_VARIABLE result)
  endif()
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "The sign command failed (${result}) for ${file}: ${command}")
  endif()
endfunction()

# Text for Windows readers: CRLF line ends.
function(copy_text from to)
  file(READ "${from}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${to}" "${text}")
endfunction()

file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}")
string(REPLACE "|" ";" programs "${PROGRAMS}")
file(COPY ${programs} DESTINATION "${STAGE}")
file(COPY "${SOURCE_DIR}/app/vantrel.ico" DESTINATION "${STAGE}")
# The built-in templates as the programs have them, byte for byte, under the
# names the programs look for beside themselves.
file(COPY "${SOURCE_DIR}/resources/AddInTemplate.Reg"
          "${SOURCE_DIR}/resources/InventorAddinTemplate.nsi"
          "${SOURCE_DIR}/resources/InventorAddinNetTemplate.nsi"
          "${SOURCE_DIR}/resources/InventorAddinTemplate.addin"
     DESTINATION "${STAGE}")
# The README and the user's pages it links to, in its index's order, as one
# text: an installed copy has no docs folder for the links to lead to.
set(guide_text "")
foreach(page README.md docs/window.md docs/project-files.md docs/console.md
             docs/registry-free.md docs/releases.md docs/installers.md docs/msi.md
             docs/load-check.md docs/signing.md docs/reliability.md)
  if(EXISTS "${SOURCE_DIR}/${page}")
    file(READ "${SOURCE_DIR}/${page}" page_text)
    string(APPEND guide_text "${page_text}\n\n")
  endif()
endforeach()
file(WRITE "${STAGE}/README.md.tmp" "${guide_text}")
copy_text("${STAGE}/README.md.tmp" "${STAGE}/README.txt")
file(REMOVE "${STAGE}/README.md.tmp")
copy_text("${SOURCE_DIR}/LICENSE" "${STAGE}/LICENSE.txt")

set(options)
if(sign)
  if(NOT sign MATCHES "%1")
    message(FATAL_ERROR "VANTREL_SIGN_COMMAND has no %1, which stands for the file to sign")
  endif()
  foreach(program ${programs})
    get_filename_component(name "${program}" NAME)
    sign_file("${STAGE}/${name}")
  endforeach()
  # NSIS has no escape inside a quoted word: enclose it in a quote it does not hold.
  set(quote "")
  foreach(candidate "'" "`" "\"")
    string(FIND "${sign}" "${candidate}" at)
    if(at EQUAL -1 AND quote STREQUAL "")
      set(quote "${candidate}")
    endif()
  endforeach()
  if(quote STREQUAL "")
    message(FATAL_ERROR "VANTREL_SIGN_COMMAND holds all three of NSIS's quote characters")
  endif()
  # "= 0": a failing command fails the build.
  list(APPEND options "-X!finalize ${quote}${sign}${quote} = 0"
                      "-X!uninstfinalize ${quote}${sign}${quote} = 0")
endif()

file(REMOVE "${OUTFILE}")
execute_process(
  COMMAND "${MAKENSIS}" -V2 -DVERSION=${VERSION} "-DPROGRAMS=${STAGE}" "-DOUTFILE=${OUTFILE}"
          ${options} "${SOURCE_DIR}/release/vantrel-setup.nsi"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  # makensis leaves the installer behind when signing it fails.
  file(REMOVE "${OUTFILE}")
  message(FATAL_ERROR "makensis failed (${result}) on release/vantrel-setup.nsi")
endif()
