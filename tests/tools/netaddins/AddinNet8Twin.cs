// The .NET 8 build of the add-in that AddinNet48 is the .NET Framework build
// of: the same class and [Guid], for an add-in shipped for several releases.
using System.Runtime.InteropServices;

[assembly: System.Runtime.Versioning.TargetFramework(".NETCoreApp,Version=v8.0")]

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
