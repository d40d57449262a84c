// An add-in that declares .NET 10, which Inventor 2027 and the 2026.4 update run.
using System.Runtime.InteropServices;

[assembly: System.Runtime.Versioning.TargetFramework(".NETCoreApp,Version=v10.0")]

namespace VantrelTest
{
    [Guid("7b8c9d0e-1f2a-4c3b-9e4d-5f6a7b8c9d0e")]
    [ProgId("VantrelTest.Net10Addin")]
    public class Net10Addin : Inventor.ApplicationAddInServer
    {
        public void Activate(object addInSiteObject, bool firstTime) { }
        public void Deactivate() { }
        public void ExecuteCommand(int commandId) { }
        public object Automation { get { return null; } }
    }
}
