// An add-in that declares .NET Framework 4.8.
using System.Runtime.InteropServices;

[assembly: System.Runtime.Versioning.TargetFramework(".NETFramework,Version=v4.8")]

namespace VantrelTest
{
    [Guid("6b7c8d9e-0f1a-4b2c-9d3e-4f5a6b7c8d9e")]
    public class Net48Addin : Inventor.ApplicationAddInServer
    {
        public void Activate(object addInSiteObject, bool firstTime) { }
        public void Deactivate() { }
        public void ExecuteCommand(int commandId) { }
        public object Automation { get { return null; } }
    }
}
