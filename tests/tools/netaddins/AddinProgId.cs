// An add-in class with [Guid] and [ProgId], and no target framework attribute.
using System.Runtime.InteropServices;

namespace VantrelTest
{
    public class Helper { }

    [Guid("3f2a9c4e-1b7d-4e60-a5c8-0d9e7f6b5a41")]
    [ProgId("VantrelTest.ProgIdAddin")]
    public class StandardAddInServer : Inventor.ApplicationAddInServer
    {
        public void Activate(object addInSiteObject, bool firstTime) { }
        public void Deactivate() { }
        public void ExecuteCommand(int commandId) { }
        public object Automation { get { return null; } }
    }
}
