// A .NET add-in class library: the fixture that tells assemblies from native
// DLLs. Compiled by the build with Debian's mcs for each platform.
using System.Runtime.InteropServices;

[assembly: ComVisible(false)]

namespace VantrelTest
{
    [ComVisible(true)]
    [Guid("7C2D3E4F-5061-4A72-8B93-A4B5C6D7E8F9")]
    [ProgId("VantrelTest.DotNetAddin")]
    public class DotNetAddin
    {
        public string Name { get { return "Vantrel test add-in"; } }
    }
}
