/*
 * Keeps one list of thread records (id, name, class name, creator, handle) that all modules of the
 * process share. The first module to attach creates a named shared block holding two mutexes and
 * the list head, and later modules map the same block and count themselves in. Nodes and their
 * strings live on the process heap, so any module may free them. Each change goes through
 * PutThreadInfo under the list mutex, while DescribeThread reads a record and waits only briefly
 * for that mutex. While no block is mapped, PutThreadInfo does nothing and DescribeThread builds
 * its text from the id alone.
 */
#include "crashreport/core/win32/thread_registry.h"

#include <tlhelp32.h>

#include <cstring>

#include "base/win32/wide_text.h"
#include "crashreport/core/thread_texts.h"
#include "base/win32/reporter_message_box.h"
#include "base/win32/shared_object_security.h"

namespace brevant::crashreport {

namespace {

// The layouts other modules of the process read: 28-byte nodes and a 20-byte block on i686.
struct ThreadInfoNode {
    DWORD threadId;
    // Packed strings made by NewPackedString; null for an empty text.
    char* name;
    ThreadInfoNode* next;
    char* className;
    const void* creatorAddress;
    DWORD creatorThreadId;
    // Present only in nodes larger than 24 bytes; opened or duplicated with SYNCHRONIZE rights, so
    // a zero-timeout wait shows whether the thread has ended.
    HANDLE threadHandle;
};
struct RegistryBlock {
    // Created here but never taken in this file; RegistryOwnerMutex hands it to other code.
    HANDLE ownerMutex;
    HANDLE listMutex;
    ThreadInfoNode* head;
    // The number of attached modules; the one that brings it to zero closes the mutexes and the
    // mapping.
    LONG refCount;
    // The creating module's own handle of the mapping, kept so that the last module to detach can
    // close it.
    HANDLE mappingHandle;
};
// On 32-bit builds both structs must have the sizes other modules expect; on 64-bit builds no size
// is checked.
static_assert(sizeof(void*) != 4 || (sizeof(ThreadInfoNode) == 28 && sizeof(RegistryBlock) == 20));

// This module's view of the shared block; null before attaching and after detaching.
RegistryBlock* registry = nullptr;
// Set to false only by the module that creates the block, once the main thread's record is in;
// only then does PutThreadInfo prune ended threads.
bool startingUp = true;

// Converts between UTF-16 and the system ANSI code page. The encoder gives nullopt when any
// character would not survive the conversion, while the decoder always gives some text.
const CodePage& SystemCodePage() {
    // Never destroyed: thread texts may be made while the program ends.
    static const CodePage* codePage = new CodePage{
        [](std::u16string_view text) -> std::optional<std::string> {
            if (text.empty()) return std::string();
            std::wstring wide = ToWide(text);
            BOOL lossy = FALSE;
            int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                           &lossy);
            // A failed size query returns 0, which leaves the string empty.
            std::string narrow(size, '\0');
            WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), narrow.data(), size, nullptr,
                                &lossy);
            if (lossy) return std::nullopt;
            return narrow;
        },
        [](std::string_view bytes) {
            if (bytes.empty()) return std::u16string();
            int size = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
            std::wstring wide(size, L'\0');
            MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), size);
            return FromWide(wide);
        },
    };
    return *codePage;
}

// Strings and nodes live on the process heap, so that any module may free them.
char* NewPackedString(const std::u16string& text) {
    std::vector<std::uint8_t> packed = PackString(text, SystemCodePage());
    // The block is exactly the packed size, because ReadPackedString learns the length from
    // HeapSize. When the allocation fails, null is returned and the field stays empty.
    auto* block = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, packed.size()));
    if (block) std::memcpy(block, packed.data(), packed.size());
    return block;
}

std::u16string ReadPackedString(const char* block) {
    if (block == nullptr) return {};
    SIZE_T size = HeapSize(GetProcessHeap(), 0, block);
    // HeapSize reports failure as all bits set; such a block reads as no text.
    if (size == static_cast<SIZE_T>(-1)) return {};
    return UnpackString(reinterpret_cast<const std::uint8_t*>(block), size, SystemCodePage());
}

// Frees the strings and the node, but closes the thread handle only when asked to, since
// PutThreadInfo moves that handle into the replacement node.
void FreeNode(ThreadInfoNode* node, bool closeHandle) {
    if (node->name) HeapFree(GetProcessHeap(), 0, node->name);
    if (node->className) HeapFree(GetProcessHeap(), 0, node->className);
    if (closeHandle && node->threadHandle) CloseHandle(node->threadHandle);
    HeapFree(GetProcessHeap(), 0, node);
}

// Older modules write 12-byte nodes: fields beyond them are used only when the block has them.
bool HasCreatorFields(const ThreadInfoNode* node) {
    // The node's allocated size shows which fields it has; on i686, id, name and next fill the
    // first 12 bytes.
    return HeapSize(GetProcessHeap(), 0, node) > 12;
}
bool HasHandleField(const ThreadInfoNode* node) {
    // The handle takes the last four bytes of a 28-byte node, after the fields that end at byte
    // 24.
    return HeapSize(GetProcessHeap(), 0, node) > 24;
}

// Detaches the first node with this id and hands it to the caller, who must free it. Walking
// pointer-to-link lets the head be removed like any other node. Callers hold the list mutex.
ThreadInfoNode* Unlink(DWORD threadId) {
    for (ThreadInfoNode** link = &registry->head; *link; link = &(*link)->next) {
        if ((*link)->threadId == threadId) {
            ThreadInfoNode* node = *link;
            *link = node->next;
            return node;
        }
    }
    return nullptr;
}

// Frees at most one record whose thread has ended (its handle is signalled), so each update prunes
// a little. Nodes without a handle field are never pruned.
void RemoveFirstEndedThread() {
    for (ThreadInfoNode* node = registry->head; node; node = node->next) {
        if (HasHandleField(node) && node->threadHandle && WaitForSingleObject(node->threadHandle, 0) == WAIT_OBJECT_0) {
            // The function returns right after this, because the node is freed here and its next
            // pointer can no longer be followed.
            FreeNode(Unlink(node->threadId), true);
            return;
        }
    }
}

class ListLock {
public:
    explicit ListLock(DWORD timeout) {
        // Any wait result except a timeout counts as held, an abandoned mutex included. With no
        // block mapped, nothing is held and the guarded code is skipped.
        held_ = registry && WaitForSingleObject(registry->listMutex, timeout) != WAIT_TIMEOUT;
    }
    ~ListLock() {
        if (held_) ReleaseMutex(registry->listMutex);
    }
    explicit operator bool() const { return held_; }

private:
    bool held_;
};

std::u16string RegistryName() {
    return u"QuarrexThreadNameBuf" + ProcessIdSuffix();
}

}  // namespace

bool AttachThreadRegistry() {
    // Attaching twice in one module keeps a single view and a single count.
    if (registry) return true;
    SharedObjectSecurity security(4);
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, security.Attributes(), PAGE_READWRITE, 0,
                                        sizeof(RegistryBlock), ToWide(RegistryName()).c_str());
    // Read at once, before another call can change the last error; it tells whether another module
    // created the block first.
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    if (mapping == nullptr) {
        ShowReporterMessage(u"internal error (opening global buffer)");
        return false;
    }
    auto* block = static_cast<RegistryBlock*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(RegistryBlock)));
    if (block == nullptr) {
        CloseHandle(mapping);
        ShowReporterMessage(u"internal error. please notify brevant-support@brevant.dev");
        return false;
    }
    registry = block;
    if (existed) {
        // A later module closes its own mapping handle. Its view keeps the mapping alive, and the
        // creator's handle stored in the block is the one the last detach closes.
        CloseHandle(mapping);
        InterlockedIncrement(&registry->refCount);
        return true;
    }
    // Only the creator fills the block. The mutexes are unnamed, and every module can use their
    // handles because all the modules are in this one process.
    registry->refCount = 1;
    registry->ownerMutex = CreateMutexW(nullptr, FALSE, nullptr);
    registry->listMutex = CreateMutexW(nullptr, FALSE, nullptr);
    registry->head = nullptr;
    registry->mappingHandle = mapping;
    const std::u16string mainName = u"main thread";
    DWORD mainId = MainThreadId();
    HANDLE mainHandle = OpenThreadById(mainId, SYNCHRONIZE | THREAD_QUERY_INFORMATION);
    // The main thread is recorded first, under a fixed name; startingUp is still true, so no
    // pruning runs here.
    PutThreadInfo(mainId, mainHandle, &mainName, 0, nullptr, nullptr);
    // PutThreadInfo keeps a duplicate or a newly opened handle, so this one is closed.
    if (mainHandle) CloseHandle(mainHandle);
    startingUp = false;
    return true;
}

HANDLE RegistryOwnerMutex() {
    return registry ? registry->ownerMutex : nullptr;
}

void DetachThreadRegistry() {
    if (!registry) return;
    // Only the last module to detach closes the shared handles; passing no name and no creator
    // removes the calling thread's record and closes its handle. Every module unmaps its own view.
    if (InterlockedDecrement(&registry->refCount) == 0) {
        PutThreadInfo(GetCurrentThreadId(), nullptr, nullptr, 0, nullptr, nullptr);
        CloseHandle(registry->listMutex);
        CloseHandle(registry->ownerMutex);
        CloseHandle(registry->mappingHandle);
    }
    UnmapViewOfFile(registry);
    registry = nullptr;
}

// Replaces the record for threadId. With neither a name nor a creator address, the record is
// removed. Otherwise each of name, class and creator that is not given comes from the old record,
// and the old handle is reused. For example, a thread recorded as "worker" that is given only a
// creator address keeps "worker" and gets the new creator. The new node goes to the head of the
// list.
void PutThreadInfo(DWORD threadId, HANDLE threadHandle, const std::u16string* name, DWORD creatorThreadId,
                   const void* creatorAddress, const std::u16string* className) {
    ListLock lock(INFINITE);
    if (!lock) return;
    ThreadInfoNode* old = Unlink(threadId);
    const bool storing = name != nullptr || creatorAddress != nullptr;
    std::u16string keptName, keptClass;
    HANDLE handle = nullptr;
    if (old) {
        if (storing) {
            if (!name) keptName = ReadPackedString(old->name);
            if (HasCreatorFields(old)) {
                if (!className) keptClass = ReadPackedString(old->className);
                if (!creatorAddress) {
                    creatorAddress = old->creatorAddress;
                    creatorThreadId = old->creatorThreadId;
                }
            }
            if (HasHandleField(old)) handle = old->threadHandle;
        }
        // The old handle is closed only when the record is removed; when a record is stored, the
        // handle moves into the new node.
        FreeNode(old, !storing);
    }
    if (storing) {
        // A record needs a handle. The caller's handle is duplicated with just the rights that the
        // checks need, or else the thread is opened by id. Without a handle, no record is kept,
        // and the old one is already gone.
        if (!handle) {
            if (threadHandle) {
                DuplicateHandle(GetCurrentProcess(), threadHandle, GetCurrentProcess(), &handle,
                                SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, 0);
            } else {
                handle = OpenThreadById(threadId, SYNCHRONIZE | THREAD_QUERY_INFORMATION);
            }
        }
        if (handle) {
            auto* node = static_cast<ThreadInfoNode*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(ThreadInfoNode)));
            if (node) {
                const std::u16string& nodeName = name ? *name : keptName;
                const std::u16string& nodeClass = className ? *className : keptClass;
                node->threadId = threadId;
                // Empty texts are stored as null pointers, so an empty name leaves a record that
                // has no name.
                node->name = nodeName.empty() ? nullptr : NewPackedString(nodeName);
                node->className = nodeClass.empty() ? nullptr : NewPackedString(nodeClass);
                node->creatorAddress = creatorAddress;
                node->creatorThreadId = creatorThreadId;
                node->threadHandle = handle;
                node->next = registry->head;
                registry->head = node;
            } else {
                CloseHandle(handle);
            }
        }
    }
    // Pruning follows every update, removals included, but not the creator's first record.
    if (!startingUp) RemoveFirstEndedThread();
}

void AssignThreadName(std::uint32_t threadId, const std::u16string& name) {
    // Both 0 and an all-ones id are taken as the calling thread.
    if (threadId == 0 || threadId == 0xFFFFFFFF) threadId = GetCurrentThreadId();
    PutThreadInfo(threadId, nullptr, &name, 0, nullptr, nullptr);
}

ThreadDescription DescribeThread(DWORD threadId, bool includeInternal) {
    ThreadDescription description;
    // Waits at most 50 ms for the list. If the lock is not taken, the text is made from the id
    // alone, without name or class.
    ListLock lock(50);
    if (!lock) {
        description.text = ThreadDisplayText(threadId, u"", u"", true);
        return description;
    }
    std::u16string name, className;
    for (ThreadInfoNode* node = registry->head; node; node = node->next) {
        // Only the first record with this id is read; on older nodes the creator fields keep their
        // defaults.
        if (node->threadId != threadId) continue;
        name = ReadPackedString(node->name);
        if (HasCreatorFields(node)) {
            className = ReadPackedString(node->className);
            description.creatorAddress = node->creatorAddress;
            description.creatorThreadId = node->creatorThreadId;
        }
        break;
    }
    description.text = ThreadDisplayText(threadId, name, className, includeInternal);
    return description;
}

DWORD MainThreadId() {
    // Computed once per module. The record is a named 8-byte mapping of two DWORDs, the process id
    // and then the main thread id. A new mapping starts zeroed, so the first module to ask finds
    // view[0] unequal to the process id and fills the record, and later modules read its choice.
    // The first thread of a snapshot is taken as the main thread. When the mapping cannot be
    // created or mapped, the calling thread is used.
    static DWORD mainThreadId = [] {
        std::wstring name = ToWide(u"ProcessMainThreadId" + ProcessIdSuffix());
        HANDLE record = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8, name.c_str());
        if (record == nullptr) return GetCurrentThreadId();
        auto* view = static_cast<DWORD*>(MapViewOfFile(record, FILE_MAP_ALL_ACCESS, 0, 0, 8));
        if (view == nullptr) return GetCurrentThreadId();
        if (view[0] != GetCurrentProcessId() || view[1] == 0) {
            std::vector<DWORD> threads = ListProcessThreads();
            view[1] = threads.empty() ? GetCurrentThreadId() : threads.front();
            view[0] = GetCurrentProcessId();
        }
        DWORD id = view[1];
        UnmapViewOfFile(view);
        // The handle stays open for the life of the process, so the record stays.
        return id;
    }();
    return mainThreadId;
}

std::vector<DWORD> ListProcessThreads() {
    std::vector<DWORD> threads;
    // The snapshot lists the threads of every process; only this process's threads are kept, in
    // snapshot order. The list is empty when the snapshot fails.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return threads;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) threads.push_back(entry.th32ThreadID);
    CloseHandle(snapshot);
    return threads;
}

HANDLE OpenThreadById(DWORD threadId, DWORD access) {
    // Null when OpenThread fails; the handle is not inheritable.
    return OpenThread(access, FALSE, threadId);
}

}  // namespace brevant::crashreport
