// Add-in classes Inventor cannot create come first: an internal one, a
// public one nested in an internal class, one marked [ComVisible(false)] and
// an interface; the public, visible class after them is the add-in.
using System.Runtime.InteropServices;

namespace VantrelTest
{
    [Guid("0bbb0001-0000-4111-8222-333344445555")]
    internal class InternalAddin : Inventor.ApplicationAddInServer
    {
        public void Activate(object addInSiteObject, bool firstTime) { }
        public void Deactivate() { }
        public void ExecuteCommand(int commandId) { }
        public object Automation { get { return null; } }
    }

    internal class Hidden
    {
        [Guid("0bbb0002-0000-4111-8222-333344445555")]
        public class NestedAddin : Inventor.ApplicationAddInServer
        {
            public void Activate(object addInSiteObject, bool firstTime) { }
            public void Deactivate() { }
            public void ExecuteCommand(int commandId) { }
            public object Automation { get { return null; } }
        }
    }

    [Guid("0bbb0003-0000-4111-8222-333344445555")]
    [ComVisible(false)]
    public class InvisibleAddin : Inventor.ApplicationAddInServer
    {
        public void Activate(object addInSiteObject, bool firstTime) { }
        public void Deactivate() { }
        public void ExecuteCommand(int commandId) { }
        public object Automation { get { return null; } }
    }

    [Guid("0bbb0004-0000-4111-8222-333344445555")]
    public interface IMoreAddin : Inventor.ApplicationAddInServer
    {
    }

    [Guid("0bbb0005-0000-4111-8222-333344445555")]
    [ComVisible(true)]
    public class VisibleAddin : Inventor.ApplicationAddInServer
    {
        public void Activate(object addInSiteObject, bool firstTime) { }
        public void Deactivate() { }
        public void ExecuteCommand(int commandId) { }
        public object Automation { get { return null; } }
    }
}
