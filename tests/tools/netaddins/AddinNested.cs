// An add-in class nested in another class: RegAsm names it Namespace.Outer+Inner.
using System.Runtime.InteropServices;

namespace VantrelTest
{
    public class Outer
    {
        [Guid("c0ffee00-1234-4bcd-8ef0-a1b2c3d4e5f6")]
        public class Inner : Inventor.ApplicationAddInServer
        {
            public void Activate(object addInSiteObject, bool firstTime) { }
            public void Deactivate() { }
            public void ExecuteCommand(int commandId) { }
            public object Automation { get { return null; } }
        }
    }
}
