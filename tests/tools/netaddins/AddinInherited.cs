// The add-in class gets the interface from base classes two steps up, and
// the base without a [Guid] is no add-in of its own.
using System.Runtime.InteropServices;

namespace VantrelTest
{
    public class ServerBase : Inventor.ApplicationAddInServer
    {
        public void Activate(object addInSiteObject, bool firstTime) { }
        public void Deactivate() { }
        public void ExecuteCommand(int commandId) { }
        public object Automation { get { return null; } }
    }

    public class ToolsBase : ServerBase
    {
    }

    [Guid("0ccc0001-0000-4111-8222-333344445555")]
    [ProgId("VantrelTest.Inherited")]
    public class InheritedAddin : ToolsBase
    {
    }
}
