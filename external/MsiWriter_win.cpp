// The package written with msi.dll and its cabinet with cabinet.dll (FCI).
// Every call that can fail says which step it was and the system's words.
#include "external/MsiWriter_win.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <fci.h>
#include <fcntl.h>
#include <msi.h>
#include <msiquery.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>

#include "external/SignatureCheck_win.h"
#include "project/FileSystem.h"

namespace vantrel {

namespace {

// An msi.dll handle, closed when it goes.
class MsiHandle {
public:
    MsiHandle() = default;
    explicit MsiHandle(MSIHANDLE handle) : handle_(handle) {}
    MsiHandle(const MsiHandle&) = delete;
    MsiHandle& operator=(const MsiHandle&) = delete;
    ~MsiHandle() {
        if (handle_) MsiCloseHandle(handle_);
    }
    MSIHANDLE get() const { return handle_; }
    MSIHANDLE* out() { return &handle_; }

private:
    MSIHANDLE handle_ = 0;
};

// The system's words for an msi.dll error: its message, and the error
// record msi.dll kept for this thread, when it kept one.
std::string msiError(UINT error) {
    std::string words = systemErrorText(error);
    MsiHandle record(MsiGetLastErrorRecord());
    if (record.get()) {
        char text[1024] = {};
        DWORD size = sizeof text;
        if (MsiFormatRecordA(0, record.get(), text, &size) == ERROR_SUCCESS && text[0])
            words += " (" + std::string(text) + ")";
    }
    return words;
}

MsiWriteResult failed(MsiStep step, std::string reason, std::string detail = std::string()) {
    return {false, step, std::move(detail), std::move(reason)};
}

// --- cabinet.dll's callbacks: memory and files through Win32 ---

FNFCIALLOC(cabAlloc) { return HeapAlloc(GetProcessHeap(), 0, cb); }

FNFCIFREE(cabFree) { HeapFree(GetProcessHeap(), 0, memory); }

FNFCIOPEN(cabOpen) {
    (void)pmode;
    (void)pv;
    DWORD access = GENERIC_READ, disposition = OPEN_EXISTING;
    if (oflag & (_O_WRONLY | _O_RDWR)) access |= GENERIC_WRITE;
    if (oflag & _O_CREAT) disposition = (oflag & _O_EXCL) ? CREATE_NEW : CREATE_ALWAYS;
    HANDLE file = CreateFileA(pszFile, access, FILE_SHARE_READ, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *err = static_cast<int>(GetLastError());
        return -1;
    }
    return reinterpret_cast<INT_PTR>(file);
}

FNFCIREAD(cabRead) {
    (void)pv;
    DWORD done = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(hf), memory, cb, &done, nullptr)) {
        *err = static_cast<int>(GetLastError());
        return static_cast<UINT>(-1);
    }
    return done;
}

FNFCIWRITE(cabWrite) {
    (void)pv;
    DWORD done = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(hf), memory, cb, &done, nullptr)) {
        *err = static_cast<int>(GetLastError());
        return static_cast<UINT>(-1);
    }
    return done;
}

FNFCICLOSE(cabClose) {
    (void)pv;
    if (!CloseHandle(reinterpret_cast<HANDLE>(hf))) {
        *err = static_cast<int>(GetLastError());
        return -1;
    }
    return 0;
}

FNFCISEEK(cabSeek) {
    (void)pv;
    const DWORD at =
        SetFilePointer(reinterpret_cast<HANDLE>(hf), dist, nullptr, static_cast<DWORD>(seektype));
    if (at == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
        *err = static_cast<int>(GetLastError());
        return -1;
    }
    return static_cast<long>(at);
}

FNFCIDELETE(cabDelete) {
    (void)pv;
    if (!DeleteFileA(pszFile)) {
        *err = static_cast<int>(GetLastError());
        return -1;
    }
    return 0;
}

FNFCIGETTEMPFILE(cabTempFile) {
    (void)pv;
    char folder[MAX_PATH] = {}, name[MAX_PATH] = {};
    if (!GetTempPathA(MAX_PATH, folder) || !GetTempFileNameA(folder, "vcb", 0, name)) return FALSE;
    // FCI makes the file itself.
    DeleteFileA(name);
    if (lstrlenA(name) >= cbTempName) return FALSE;
    lstrcpyA(pszTempName, name);
    return TRUE;
}

FNFCIFILEPLACED(cabFilePlaced) {
    (void)pccab;
    (void)pszFile;
    (void)cbFile;
    (void)fContinuation;
    (void)pv;
    return 0;
}

FNFCIGETNEXTCABINET(cabNext) {
    (void)pccab;
    (void)cbPrevCab;
    (void)pv;
    return FALSE;  // one cabinet holds everything
}

FNFCISTATUS(cabStatus) {
    (void)typeStatus;
    (void)cb1;
    (void)cb2;
    (void)pv;
    return 0;
}

FNFCIGETOPENINFO(cabOpenInfo) {
    (void)pv;
    HANDLE file = CreateFileA(pszName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *err = static_cast<int>(GetLastError());
        return -1;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    FILETIME local{};
    if (!GetFileInformationByHandle(file, &info) ||
        !FileTimeToLocalFileTime(&info.ftLastWriteTime, &local) ||
        !FileTimeToDosDateTime(&local, pdate, ptime)) {
        *err = static_cast<int>(GetLastError());
        CloseHandle(file);
        return -1;
    }
    *pattribs = static_cast<USHORT>(info.dwFileAttributes &
                                    (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                     FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE));
    return reinterpret_cast<INT_PTR>(file);
}

const char* cabinetProblem(int operation) {
    switch (operation) {
    case FCIERR_OPEN_SRC: return "a file to pack cannot be opened";
    case FCIERR_READ_SRC: return "a file to pack cannot be read";
    case FCIERR_ALLOC_FAIL: return "out of memory";
    case FCIERR_TEMP_FILE: return "a temporary file cannot be made";
    case FCIERR_BAD_COMPR_TYPE: return "the compression is unknown";
    case FCIERR_CAB_FILE: return "the cabinet cannot be written";
    case FCIERR_USER_ABORT: return "it was stopped";
    case FCIERR_MCI_FAIL: return "the compression failed";
    default: return "it failed";
    }
}

// The cabinet at `path`, the files under their keys, compressed with MSZIP.
MsiWriteResult writeCabinet(const MsiPackage& package, const std::string& path) {
    CCAB cab{};
    cab.cb = 0x7FFFFFFF;
    cab.cbFolderThresh = 0x7FFFFFFF;
    cab.iCab = 1;
    cab.setID = 1;
    const std::string::size_type cut = path.find_last_of('\\');
    const std::string folder =
        cut == std::string::npos ? std::string(".\\") : path.substr(0, cut + 1);
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    if (folder.size() >= sizeof cab.szCabPath || name.size() >= sizeof cab.szCab)
        return failed(MsiStep::Cabinet, systemErrorText(ERROR_FILENAME_EXCED_RANGE));
    lstrcpyA(cab.szCabPath, folder.c_str());
    lstrcpyA(cab.szCab, name.c_str());
    ERF erf{};
    HFCI fci = FCICreate(&erf, cabFilePlaced, cabAlloc, cabFree, cabOpen, cabRead, cabWrite,
                         cabClose, cabSeek, cabDelete, cabTempFile, &cab, nullptr);
    const auto problem = [&](const std::string& file) {
        std::string words = cabinetProblem(erf.erfOper);
        if (!file.empty()) words += " (" + file + ")";
        if (erf.erfType) words += ": " + systemErrorText(static_cast<unsigned long>(erf.erfType));
        return failed(MsiStep::Cabinet, words);
    };
    if (!fci) return problem(std::string());
    for (const MsiCabinetFile& file : package.cabinet) {
        std::string source = file.source, key = file.key;
        if (!FCIAddFile(fci, &source[0], &key[0], FALSE, cabNext, cabStatus, cabOpenInfo,
                        tcompTYPE_MSZIP)) {
            const MsiWriteResult result = problem(file.source);
            FCIDestroy(fci);
            return result;
        }
    }
    const BOOL flushed = FCIFlushCabinet(fci, FALSE, cabNext, cabStatus);
    const MsiWriteResult result = flushed ? MsiWriteResult() : problem(std::string());
    FCIDestroy(fci);
    return result;
}

// --- msi.dll ---

UINT runSql(MSIHANDLE database, const std::string& sql, MSIHANDLE record = 0) {
    MsiHandle view;
    UINT r = MsiDatabaseOpenViewA(database, sql.c_str(), view.out());
    if (r != ERROR_SUCCESS) return r;
    r = MsiViewExecute(view.get(), record);
    MsiViewClose(view.get());
    return r;
}

MsiWriteResult writeTables(MSIHANDLE database, const MsiPackage& package) {
    for (const MsiTable& table : package.tables) {
        UINT r = runSql(database, msiCreateTableSql(table));
        if (r != ERROR_SUCCESS) return failed(MsiStep::Tables, msiError(r), table.name);
        MsiHandle insert;
        r = MsiDatabaseOpenViewA(database, msiInsertSql(table).c_str(), insert.out());
        if (r != ERROR_SUCCESS) return failed(MsiStep::Tables, msiError(r), table.name);
        for (const auto& row : table.rows) {
            MsiHandle record(MsiCreateRecord(static_cast<UINT>(row.size())));
            for (std::size_t i = 0; i < row.size() && r == ERROR_SUCCESS; ++i) {
                if (row[i].empty()) continue;  // NULL
                const UINT field = static_cast<UINT>(i + 1);
                r = table.columns[i].type == MsiColumnType::Text
                        ? MsiRecordSetStringA(record.get(), field, row[i].c_str())
                        : MsiRecordSetInteger(record.get(), field, std::atoi(row[i].c_str()));
            }
            if (r == ERROR_SUCCESS) r = MsiViewExecute(insert.get(), record.get());
            if (r != ERROR_SUCCESS) return failed(MsiStep::Tables, msiError(r), table.name);
        }
        MsiViewClose(insert.get());
    }
    return MsiWriteResult();
}

// The database's text in the code page the values are in.
UINT setCodePage(MSIHANDLE database, const std::string& scratch, int codePage) {
    const std::string::size_type cut = scratch.find_last_of('\\');
    const std::string folder = cut == std::string::npos ? std::string(".") : scratch.substr(0, cut);
    const std::string name = cut == std::string::npos ? scratch : scratch.substr(cut + 1);
    const std::string idt = "\r\n\r\n" + std::to_string(codePage) + "\t_ForceCodepage\r\n";
    HANDLE file = CreateFileA(scratch.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE) return GetLastError();
    DWORD done = 0;
    const BOOL wrote = WriteFile(file, idt.data(), static_cast<DWORD>(idt.size()), &done, nullptr);
    const DWORD error = GetLastError();
    CloseHandle(file);
    UINT r = wrote ? MsiDatabaseImportA(database, folder.c_str(), name.c_str()) : error;
    DeleteFileA(scratch.c_str());
    return r;
}

UINT setSummary(MSIHANDLE database, const MsiSummary& s) {
    MsiHandle info;
    UINT r = MsiGetSummaryInformationA(database, nullptr, 20, info.out());
    if (r != ERROR_SUCCESS) return r;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const struct {
        UINT property;
        UINT type;
        INT number;
        const std::string* text;
    } values[] = {
        {PID_CODEPAGE, VT_I2, s.codePage, nullptr},
        {PIDSI_TITLE, VT_LPSTR, 0, &s.title},
        {PIDSI_SUBJECT, VT_LPSTR, 0, &s.subject},
        {PIDSI_AUTHOR, VT_LPSTR, 0, &s.author},
        {PIDSI_KEYWORDS, VT_LPSTR, 0, &s.keywords},
        {PIDSI_COMMENTS, VT_LPSTR, 0, &s.comments},
        {PIDSI_TEMPLATE, VT_LPSTR, 0, &s.platforms},
        {PIDSI_REVNUMBER, VT_LPSTR, 0, &s.packageCode},
        {PIDSI_APPNAME, VT_LPSTR, 0, &s.creatingApplication},
        {PIDSI_PAGECOUNT, VT_I4, s.schema, nullptr},
        {PIDSI_WORDCOUNT, VT_I4, s.sourceFlags, nullptr},
        {PIDSI_DOC_SECURITY, VT_I4, s.security, nullptr},
    };
    for (const auto& v : values) {
        r = MsiSummaryInfoSetPropertyA(info.get(), v.property, v.type, v.number, nullptr,
                                       v.text ? v.text->c_str() : nullptr);
        if (r != ERROR_SUCCESS) return r;
    }
    for (UINT property : {UINT(PIDSI_CREATE_DTM), UINT(PIDSI_LASTSAVE_DTM)}) {
        r = MsiSummaryInfoSetPropertyA(info.get(), property, VT_FILETIME, 0, &now, nullptr);
        if (r != ERROR_SUCCESS) return r;
    }
    return MsiSummaryInfoPersist(info.get());
}

// One text value of the database; empty when the query finds none.
std::string queryText(MSIHANDLE database, const std::string& sql) {
    MsiHandle view, record;
    if (MsiDatabaseOpenViewA(database, sql.c_str(), view.out()) != ERROR_SUCCESS ||
        MsiViewExecute(view.get(), 0) != ERROR_SUCCESS ||
        MsiViewFetch(view.get(), record.out()) != ERROR_SUCCESS)
        return std::string();
    char text[256] = {};
    DWORD size = sizeof text;
    MsiRecordGetStringA(record.get(), 1, text, &size);
    MsiViewClose(view.get());
    return text;
}

// As Windows Installer opens it: a database, then a package whose
// ProductCode and cabinet are the ones written.
MsiWriteResult readBack(const MsiPackage& package, const std::string& path) {
    UINT r = MsiVerifyPackageA(path.c_str());
    if (r != ERROR_SUCCESS) return failed(MsiStep::ReadBack, msiError(r), "MsiVerifyPackage");
    {
        MsiHandle database;
        r = MsiOpenDatabaseA(path.c_str(), MSIDBOPEN_READONLY, database.out());
        if (r != ERROR_SUCCESS) return failed(MsiStep::ReadBack, msiError(r), "MsiOpenDatabase");
        if (queryText(database.get(), "SELECT `Name` FROM `_Streams` WHERE `Name` = '" +
                                          package.cabinetName + "'") != package.cabinetName)
            return failed(MsiStep::ReadBack, std::string(), "its cabinet is missing");
    }
    const INSTALLUILEVEL before = MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
    MsiHandle session;
    r = MsiOpenPackageExA(path.c_str(), MSIOPENPACKAGEFLAGS_IGNOREMACHINESTATE, session.out());
    MsiSetInternalUI(before, nullptr);
    if (r != ERROR_SUCCESS) return failed(MsiStep::ReadBack, msiError(r), "MsiOpenPackageEx");
    char code[64] = {};
    DWORD size = sizeof code;
    if (MsiGetPropertyA(session.get(), "ProductCode", code, &size) != ERROR_SUCCESS ||
        package.productCode != code)
        return failed(MsiStep::ReadBack, std::string(), "its ProductCode is not the one written");
    return MsiWriteResult();
}

MsiWriteResult writeDatabase(const MsiPackage& package, const std::string& path,
                             const std::string& cabinet) {
    MsiHandle database;
    UINT r = MsiOpenDatabaseA(path.c_str(), MSIDBOPEN_CREATE, database.out());
    if (r != ERROR_SUCCESS) return failed(MsiStep::Database, msiError(r));
    r = setCodePage(database.get(), path + ".codepage.idt", package.summary.codePage);
    if (r != ERROR_SUCCESS) return failed(MsiStep::Tables, msiError(r), "_ForceCodepage");
    MsiWriteResult result = writeTables(database.get(), package);
    if (!result.ok) return result;
    MsiHandle stream(MsiCreateRecord(2));
    r = MsiRecordSetStringA(stream.get(), 1, package.cabinetName.c_str());
    if (r == ERROR_SUCCESS) r = MsiRecordSetStreamA(stream.get(), 2, cabinet.c_str());
    if (r == ERROR_SUCCESS)
        r = runSql(database.get(), "INSERT INTO `_Streams` (`Name`, `Data`) VALUES (?, ?)",
                   stream.get());
    if (r != ERROR_SUCCESS) return failed(MsiStep::Stream, msiError(r));
    r = setSummary(database.get(), package.summary);
    if (r != ERROR_SUCCESS) return failed(MsiStep::Summary, msiError(r));
    r = MsiDatabaseCommit(database.get());
    if (r != ERROR_SUCCESS) return failed(MsiStep::Commit, msiError(r));
    return MsiWriteResult();
}

// The names of a compound file's streams are UTF-16; the signature's
// begins with the character 5.
bool hasSignatureStream(const std::string& path) {
    const int size = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(size > 0 ? size : 1, L'\0');
    if (size > 0) MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &wide[0], size);
    IStorage* storage = nullptr;
    if (FAILED(StgOpenStorage(wide.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0,
                              &storage)))
        return false;
    IStream* stream = nullptr;
    const bool found =
        SUCCEEDED(storage->OpenStream(L"\x05"
                                      L"DigitalSignature",
                                      nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream));
    if (stream) stream->Release();
    storage->Release();
    return found;
}

}  // namespace

std::string SystemMsiWriter::newGuid() {
    GUID guid{};
    CoCreateGuid(&guid);
    char text[40];
    std::snprintf(text, sizeof text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0],
                  guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                  guid.Data4[6], guid.Data4[7]);
    return text;
}

MsiWriteResult SystemMsiWriter::write(const MsiPackage& package, const std::string& path) {
    const std::string cabinet = path + ".cab";
    MsiWriteResult result = writeCabinet(package, cabinet);
    if (result.ok) result = writeDatabase(package, path, cabinet);
    DeleteFileA(cabinet.c_str());
    if (result.ok) result = readBack(package, path);
    if (!result.ok) DeleteFileA(path.c_str());
    return result;
}

std::string SystemMsiWriter::signatureProblem(const std::string& path) {
    if (!hasSignatureStream(path)) return "it carries no signature.";
    std::string reason;
    if (!signatureMatches(path, reason)) return "its signature does not match it: " + reason;
    return std::string();
}

bool SystemMsiWriter::replace(const std::string& from, const std::string& to, std::string& reason) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    reason = systemErrorText(GetLastError());
    return false;
}

void SystemMsiWriter::remove(const std::string& path) { DeleteFileA(path.c_str()); }

int SystemMsiWriter::codePage() { return static_cast<int>(GetACP()); }

}  // namespace vantrel
