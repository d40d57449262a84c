// Three add-in classes: the first has no [Guid]; of the two that have one,
// the first in the file wins.
using System.Runtime.InteropServices;

namespace VantrelTest
{
    public class FirstAddin : Inventor.ApplicationAddInServer
    {
        public void Activate(object addInSiteObject, bool firstTime) { }
        public void Deactivate() { }
        public void ExecuteCommand(int commandId) { }
        public object Automation { get { return null; } }
    }

    [Guid("a1b2c3d4-0000-4111-8222-333344445555")]
    public class SecondAddin : Inventor.ApplicationAddInServer
    {
        public void Activate(object addInSiteObject, bool firstTime) { }
        public void Deactivate() { }
        public void ExecuteCommand(int commandId) { }
        public object Automation { get { return null; } }
    }

    [Guid("b1b2c3d4-0000-4111-8222-333344445555")]
    [ProgId("VantrelTest.Third")]
    public class ThirdAddin : Inventor.ApplicationAddInServer
    {
        public void Activate(object addInSiteObject, bool firstTime) { }
        public void Deactivate() { }
        public void ExecuteCommand(int commandId) { }
        public object Automation { get { return null; } }
    }
}
