// An add-in that defines Inventor.ApplicationAddInServer itself instead of
// referencing the interop assembly.
using System.Runtime.InteropServices;

namespace Inventor
{
    public interface ApplicationAddInServer
    {
        void Activate(object addInSiteObject, bool firstTime);
        void Deactivate();
    }
}

namespace VantrelTest
{
    [Guid("7c8d9e0f-1a2b-4c3d-8e4f-5a6b7c8d9e0f")]
    public class SelfContainedAddin : Inventor.ApplicationAddInServer
    {
        public void Activate(object addInSiteObject, bool firstTime) { }
        public void Deactivate() { }
    }
}
