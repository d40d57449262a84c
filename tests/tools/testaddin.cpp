// A real in-process COM server for the tests. Built twice: a good add-in,
// and one whose DllRegisterServer fails (TESTADDIN_FAIL_REGISTER).
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <objbase.h>
#include <olectl.h>

#include <string>

#ifndef TESTADDIN_CLSID
#define TESTADDIN_CLSID "{6B1E2C3D-4F50-4A61-9B72-8C93D4E5F607}"
#endif
#ifndef TESTADDIN_PROGID
#define TESTADDIN_PROGID "VantrelTest.Addin"
#endif

#define WIDEN2(x) L##x
#define WIDEN(x) WIDEN2(x)

namespace {

HMODULE g_module = nullptr;
LONG g_locks = 0;

class Addin final : public IUnknown {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (riid == IID_IUnknown) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&refs_); }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG n = InterlockedDecrement(&refs_);
        if (n == 0) {
            delete this;
            InterlockedDecrement(&g_locks);
        }
        return n;
    }
    Addin() { InterlockedIncrement(&g_locks); }

private:
    LONG refs_ = 1;
};

class Factory : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        if (outer) return CLASS_E_NOAGGREGATION;
        Addin* a = new Addin();
        HRESULT hr = a->QueryInterface(riid, out);
        a->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL lock) override {
        if (lock)
            InterlockedIncrement(&g_locks);
        else
            InterlockedDecrement(&g_locks);
        return S_OK;
    }
};

Factory g_factory;

[[maybe_unused]] bool setValue(const std::string& key, const char* name, const std::string& value) {
    HKEY h;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h,
                        nullptr) != ERROR_SUCCESS)
        return false;
    LONG r = RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>(value.size() + 1));
    RegCloseKey(h);
    return r == ERROR_SUCCESS;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_module = instance;
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
    CLSID mine;
    CLSIDFromString(const_cast<LPOLESTR>(WIDEN(TESTADDIN_CLSID)), &mine);
    if (clsid != mine) {
        *out = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return g_factory.QueryInterface(riid, out);
}

STDAPI DllCanUnloadNow() { return g_locks == 0 ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() {
#ifdef TESTADDIN_FAIL_REGISTER
    return E_FAIL;
#else
    char path[MAX_PATH] = {};
    GetModuleFileNameA(g_module, path, sizeof path);
    const std::string clsidKey = std::string("CLSID\\") + TESTADDIN_CLSID;
    bool ok = setValue(TESTADDIN_PROGID, "", "Vantrel test add-in") &&
              setValue(std::string(TESTADDIN_PROGID) + "\\CLSID", "", TESTADDIN_CLSID) &&
              setValue(clsidKey, "", TESTADDIN_PROGID) &&
              setValue(clsidKey + "\\ProgID", "", TESTADDIN_PROGID) &&
              setValue(clsidKey + "\\InProcServer32", "", path) &&
              setValue(clsidKey + "\\InProcServer32", "ThreadingModel", "Apartment");
    return ok ? S_OK : E_FAIL;
#endif
}

STDAPI DllUnregisterServer() {
    RegDeleteTreeA(HKEY_CLASSES_ROOT, TESTADDIN_PROGID);
    RegDeleteKeyA(HKEY_CLASSES_ROOT, TESTADDIN_PROGID);
    const std::string clsidKey = std::string("CLSID\\") + TESTADDIN_CLSID;
    RegDeleteTreeA(HKEY_CLASSES_ROOT, clsidKey.c_str());
    RegDeleteKeyA(HKEY_CLASSES_ROOT, clsidKey.c_str());
    return S_OK;
}
