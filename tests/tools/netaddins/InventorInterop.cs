// A stand-in for the vendor's interop assembly: just the interface that an
// add-in class implements, in the namespace Inventor expects.
namespace Inventor
{
    public interface ApplicationAddInServer
    {
        void Activate(object addInSiteObject, bool firstTime);
        void Deactivate();
        void ExecuteCommand(int commandId);
        object Automation { get; }
    }
}
