// An abstract base class with a [Guid] that implements the interface, and
// the concrete add-in class that inherits it: the concrete one is created.
using System.Runtime.InteropServices;

namespace VantrelTest
{
    [Guid("0aaa0001-0000-4111-8222-333344445555")]
    public abstract class AddinBase : Inventor.ApplicationAddInServer
    {
        public void Activate(object addInSiteObject, bool firstTime) { }
        public void Deactivate() { }
        public void ExecuteCommand(int commandId) { }
        public object Automation { get { return null; } }
    }

    [Guid("0aaa0002-0000-4111-8222-333344445555")]
    public class ConcreteAddin : AddinBase
    {
    }
}
