// An add-in class with [Guid] and no [ProgId]: its name is Namespace.TypeName.
using System.Runtime.InteropServices;

namespace VantrelTest.Widgets
{
    [ComVisible(true)]
    [Guid("8d41b6f0-2c3e-4a57-9e18-b2c4d6e8fa03")]
    public class WidgetAddin : Inventor.ApplicationAddInServer
    {
        public void Activate(object addInSiteObject, bool firstTime) { }
        public void Deactivate() { }
        public void ExecuteCommand(int commandId) { }
        public object Automation { get { return null; } }
    }
}
