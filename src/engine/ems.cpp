// The communication thread (password handshake, then one transmit and one receive step
// a pass) and the display refresh thread.
#include "engine/ems.h"

#include "engine/refresh.h"

#include "platform/userint.h"
#include "registers/dataitem.h"
#include "serial/fast_live_data.h"
#include "serial/link.h"
#include "serial/rs232.h"
#include "serial/sample5.h"

ThreadHandle RS232COMThreadHandle = nullptr;
ThreadHandle RefreshUIThreadHandle = nullptr;
std::atomic<int> RS232COMThreadStop{0};
std::atomic<int> RefreshUIThreadStop{0};
std::atomic<int> RS232COMThreadStatue{0};
std::atomic<int> RefreshUIThreadStatue{0};

namespace {

// A port change on the settings panel pauses this thread between two passes.
void pauseCommunicationThread() {
    if (RS232COMThreadHandle)
        SuspendThread(RS232COMThreadHandle);
}
void resumeCommunicationThread() {
    if (RS232COMThreadHandle)
        ResumeThread(RS232COMThreadHandle);
}

} // namespace

void InitThread() {
    if (!RefreshUIThreadHandle) {
        RefreshUIThreadStop = 0;
        RefreshUIThreadStatue = 0;
        RefreshUIThreadHandle = CreateThread(RefreshUIThread, nullptr);
    }
    InitCommunicationThread();
}

void InitCommunicationThread() {
    SetCommunicationPause({pauseCommunicationThread, resumeCommunicationThread});
    // A failure the link reported waits no longer once the thread is asked to stop.
    TheLink().setWaitsEndWhen([] { return RS232COMThreadStop != 0; });
    if (!RS232COMThreadHandle) {
        RS232COMThreadStop = 0;
        RS232COMThreadStatue = 0;
        RS232COMThreadHandle = CreateThread(RS232COMThread, nullptr);
    }
}

void RS232COMThreadPass() {
    Link &link = TheLink();
    if (link.comConfigure_success_flag() == 1) {
        link.serveDuePasswords(); // the opening's password, a due keep-alive: ahead of all
        if (link.hci_commnication_enable_3421() == 1) {
            RS232Send();
        } else if (link.takeLine()) {
            Sleep(static_cast<int>(timing::BEFORE_PASSWORD_US / 1000));
            // A failed write has shown its message and marked the port closed; the loop
            // carries on as with a closed port, so a reopened port is served again.
            SendCommunicationPassword();
        }
        link.transmitLampStep(link.takeTxPackageFlagSend());
        // A write that has just lost the port has said so; reading the same lost port
        // would only say it a second time.
        if (link.comConfigure_success_flag() == 1)
            RS232Rec();
        link.darkenLampsOfALostPort();
    } else {
        link.darkenLampsOfALostPort();
        // While the port is closed, every parameter table is read again once it opens.
        for (const DataTable &table : parameterTables)
            if (table.items[0].readFlag == 0)
                table.items[0].readFlag = 1;
    }
}

int RS232COMThread(void *) {
    while (RS232COMThreadStop == 0) {
        ThreadCheckpoint(); // a port change waits here, between passes
        if (RS232COMThreadStop != 0)
            break;
        RS232COMThreadPass();
        if (FastLiveData())
            TheLink().waitForTheLine(); // the opt-in fast rhythm: on once the next step is due
        else                            // a due password still goes out meanwhile
            TheLink().rest(static_cast<int>(timing::PASS_US / 1000));
    }
    RS232COMThreadStatue = 1;
    return 0;
}

void RefreshUIThreadPass() {
    refreshTABPANEL_1();
    refreshTABPANEL_2();
    refreshTABPANEL_3();
    refreshTABPANEL_4();
    refreshTABPANEL_5();
    refreshTABPANEL_6();
    refreshQUERY();
}

int RefreshUIThread(void *) {
    while (RefreshUIThreadStop == 0) {
        RefreshUIThreadPass();
        // Fast live data is shown as often again, so a fault comes up red within 300 ms.
        Sleep(FastLiveData() ? 100 : 200);
    }
    RefreshUIThreadStatue = 1;
    return 0;
}
