// A stand-in for .NET's System.Runtime reference assembly, so that an add-in
// can reference it; the tests then hide the add-in's mscorlib reference.
namespace VantrelTest.Runtime
{
    public interface IMarker { }
}
