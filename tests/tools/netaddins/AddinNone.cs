// No add-in class: a [Guid] class that implements other interfaces, one of
// them named ApplicationAddInServer but outside namespace Inventor.
using System;
using System.Runtime.InteropServices;

namespace Other
{
    public interface ApplicationAddInServer
    {
        void Activate();
    }
}

namespace VantrelTest
{
    [Guid("d4e5f6a7-b8c9-4d0e-9f10-213243546576")]
    [ProgId("VantrelTest.NotAnAddin")]
    public class Disposable : IDisposable
    {
        public void Dispose() { }
    }

    [Guid("e4e5f6a7-b8c9-4d0e-9f10-213243546576")]
    public class Impostor : Other.ApplicationAddInServer
    {
        public void Activate() { }
    }
}
