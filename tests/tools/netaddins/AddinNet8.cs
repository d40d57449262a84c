// An add-in that declares .NET 8.
using System.Runtime.InteropServices;

[assembly: System.Runtime.Versioning.TargetFramework(".NETCoreApp,Version=v8.0")]

namespace VantrelTest
{
    [Guid("5a6b7c8d-9e0f-4a1b-8c2d-3e4f5a6b7c8d")]
    [ProgId("VantrelTest.Net8Addin")]
    public class Net8Addin : Inventor.ApplicationAddInServer
    {
        public void Activate(object addInSiteObject, bool firstTime) { }
        public void Deactivate() { }
        public void ExecuteCommand(int commandId) { }
        public object Automation { get { return null; } }
    }
}
