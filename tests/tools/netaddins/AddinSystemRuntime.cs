// An add-in without a target framework attribute that references
// System.Runtime (the stand-in) besides mscorlib.
using System.Runtime.InteropServices;

namespace VantrelTest
{
    [Guid("9e0f1a2b-3c4d-4e5f-8a6b-7c8d9e0f1a2b")]
    public class CoreAddin : Inventor.ApplicationAddInServer, VantrelTest.Runtime.IMarker
    {
        public void Activate(object addInSiteObject, bool firstTime) { }
        public void Deactivate() { }
        public void ExecuteCommand(int commandId) { }
        public object Automation { get { return null; } }
    }
}
