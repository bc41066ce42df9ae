// The stop on Windows: a console control handler for Ctrl+C, Ctrl+Break, a
// closed console window, logoff and shutdown. The system runs it on a thread
// of its own and ends the process once it returns, so the handler raises the
// flag, wakes the main thread where it blocks, and waits until the output in
// hand is back to what it was: 5 s at the most, as a wait that nothing can
// cancel must not hold the stop for good. It then ends the process as the
// system's default handler would have (STATUS_CONTROL_C_EXIT), itself, since
// not every default handler does (wine's exits with 0, which a batch file
// takes for success). A process that ignores Ctrl+C from its start (a new
// process group) is not told of it at all, as before.
#include "platform/interrupt.hpp"
#include "platform/windows/stop_event.hpp"

#include <atomic>
#include <windows.h>

namespace {

// The longest wait for the main thread: the system ends a process whose
// console was closed after 5 s in any case.
constexpr DWORD finish_limit_ms = 5000;
// A read or a write that began just after the main thread last looked at the
// flag is cancelled in the next round.
constexpr DWORD wake_interval_ms = 10;

std::atomic<bool> requested{false};
HANDLE main_thread = nullptr;
HANDLE output_back = nullptr;  // set by the main thread once the output is back
// Once the main thread has seen the flag, what it reads or writes is the
// putting back, which is never cancelled. The lock keeps a cancel from
// landing between that moment and the putting back.
SRWLOCK waking = SRWLOCK_INIT;
bool main_thread_knows = false;

void wake_main_thread()
{
    ::AcquireSRWLockExclusive(&waking);
    if (!main_thread_knows)
        ::CancelSynchronousIo(main_thread);
    ::ReleaseSRWLockExclusive(&waking);
}

BOOL WINAPI on_control(DWORD)
{
    requested = true;
    ::SetEvent(stop_event());
    for (DWORD waited = 0; waited < finish_limit_ms; waited += wake_interval_ms) {
        wake_main_thread();
        if (::WaitForSingleObject(output_back, wake_interval_ms) != WAIT_TIMEOUT)
            break;
    }
    ::ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace

HANDLE stop_event()
{
    static const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

void interrupt_watch()
{
    stop_event();
    output_back = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // GetCurrentThread() names whichever thread uses it: the handler needs
    // the main thread's own handle.
    const HANDLE self = ::GetCurrentProcess();
    if (output_back == nullptr || stop_event() == nullptr
        || !::DuplicateHandle(self, ::GetCurrentThread(), self, &main_thread, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return;
    ::SetConsoleCtrlHandler(on_control, TRUE);
}

bool interrupt_requested()
{
    if (!requested)
        return false;
    ::AcquireSRWLockExclusive(&waking);
    main_thread_knows = true;
    ::ReleaseSRWLockExclusive(&waking);
    return true;
}

void interrupt_finish()
{
    ::SetEvent(output_back);
    // The handler's thread ends the process now; this is only in case it
    // cannot.
    ::Sleep(finish_limit_ms);
    ::ExitProcess(STATUS_CONTROL_C_EXIT);
}
