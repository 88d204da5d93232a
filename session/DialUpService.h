#pragma once
// The operating system's dial-up connection as the program sees it: whether the computer is
// online, dialling the default connection, cancelling a dial in progress and hanging up.
//
// The program talks to dial-up only through CDialUpService, so that windows and tests never meet
// the class library's manager directly. GetDialUpService() is the program's instance: the one a
// test or start-up installed, else the adapter over the application's wx dial-up manager
// (DialUpManagerService.h), else none (no manager: "-d", or not usable). No instance means the
// network is taken as always up and nothing is ever dialled. Main thread only.

#include <memory>

class CDialUpService
{
public:
    virtual ~CDialUpService() = default;
    // The computer reaches the network without dialling (LAN, broadband).
    virtual bool IsAlwaysOnline() = 0;
    virtual bool IsOnline() = 0;
    // Starts dialling the default connection without waiting; true when dialling is under way.
    // The outcome arrives later as the class library's dial-up connected or disconnected event.
    virtual bool Dial() = 0;
    virtual bool IsDialing() = 0;
    // Gives up a dial in progress; false when none ran or it could not be stopped.
    virtual bool CancelDialing() = 0;
    virtual bool HangUp() = 0;
};

// What decides whether a login (or going online again) dials first.
struct CDialUpState
{
    bool m_HasService = false; // the program has a dial-up service
    bool m_ManageDialUp = false; // "TRManageISP"
    bool m_AlwaysOnline = false;
    bool m_Online = false;
};

// Dial first only when dial-up is managed and the computer is neither always online nor online.
bool ShouldDialFirst(const CDialUpState& state);

// The program's dial-up service, or null when there is none.
CDialUpService* GetDialUpService();
// Installs the program's service (null: back to the application's manager, if any). Tests
// install a fake; the previous one is given back.
std::unique_ptr<CDialUpService> SetDialUpService(std::unique_ptr<CDialUpService> service);

// Reads the state of the program's service; `manageDialUp` is the "TRManageISP" setting. The
// state queries run only when they can change the answer.
CDialUpState ReadDialUpState(bool manageDialUp);
