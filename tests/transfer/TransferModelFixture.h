#pragma once
// The File Transfer Manager's rows without a window: the fake engine, a clock and a retry timer
// the test moves by hand, files in a temporary folder, and an environment that records what the
// model asks of the user.
#include "support/FakeTransferEngine.h"
#include "tests/conversations/ChatPlatformFakes.h"
#include "tests/peer/FileTransferTestSupport.h"
#include "transfer/FileTransferModel.h"

#include <gtest/gtest.h>

class TransferModelFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        m_Folder = m_Temp.MakeFolder("files");
        MakeModel();
    }

    // A fresh model, engine and contacts (for each case of a table).
    void Reset()
    {
        m_Model.reset();
        m_Engine = CFakeTransferEngine();
        m_Settings = CTransferSettings();
        m_Errors.clear();
        m_Information.clear();
        m_Asked.clear();
        m_ClosedDialogs.clear();
        m_Requests.clear();
        m_Opened.clear();
        m_OpenResult = true;
        m_ManagerShown = 0;
        m_Sounds = 0;
        MakeModel();
    }

    void MakeModel()
    {
        m_Bob = MakeContact(202, "bob");
        m_Carol = MakeContact(303, "carol");
        m_Model = std::make_unique<CFileTransferModel>(m_Engine, MakeEnvironment());
    }

    // What the model is given: this fixture's clocks, timers, settings and recorders.
    CTransferModelEnvironment MakeEnvironment()
    {
        CTransferModelEnvironment environment;
        environment.m_Now = [this] { return m_Now; };
        environment.m_Milliseconds = [this] { return m_Milliseconds; };
        environment.m_MakeTimer = [this](std::function<void()> fire) {
            return std::make_unique<CFakeChatTimer>(m_Timers, std::move(fire));
        };
        environment.m_Settings = [this] { return m_Settings; };
        environment.m_ResumeAnswerMilliseconds = m_ResumeAnswerMilliseconds;
        environment.m_ShowError = [this](const std::string& caption, const std::string& text) {
            m_Errors.push_back(caption + ": " + text);
        };
        environment.m_ShowInformation = [this](const std::string& caption, const std::string& text) {
            m_Information.push_back(caption + ": " + text);
        };
        environment.m_ShowManager = [this](bool) { ++m_ManagerShown; };
        environment.m_PlayIncomingSound = [this] { ++m_Sounds; };
        environment.m_AskIncoming = [this](int id) { m_Asked.push_back(id); };
        environment.m_CloseIncoming = [this](int id) { m_ClosedDialogs.push_back(id); };
        environment.m_RequestFile = [this](const ContactPtr& contact, const std::string& path) {
            m_Requests.push_back(std::to_string(contact->GetUserId()) + " " + path);
        };
        environment.m_OpenFile = [this](const std::string& path) {
            m_Opened.push_back(path);
            return m_OpenResult;
        };
        return environment;
    }

    static ContactPtr MakeContact(std::int32_t id, const std::string& name)
    {
        auto contact = std::make_shared<CContact>(id, name, name, 'D', 0, false, 'D', 'D', -1, 0);
        contact->SetOnline(true, 0);
        return contact;
    }

    std::string MakeFile(const std::string& name, std::uint64_t size)
    {
        const std::string path = m_Folder + "/" + name;
        EXPECT_TRUE(FileTransferTest::WriteTestFile(path, size));
        return path;
    }

    // A new upload; its id.
    int Upload(const std::string& name, std::uint64_t size = 5000, const ContactPtr& to = nullptr)
    {
        int id = 0;
        const std::string path = MakeFile(name, size);
        EXPECT_EQ(m_Model->OfferFile(to ? to : m_Bob, path, "a file", false, &id),
                  CFileTransferModel::EOfferResult::Offered);
        return id;
    }

    // An offer of 1000 bytes from the contact (`requested`: it answers a request), accepted and
    // cut before any byte came; it is selected.
    int CutOffer(const ContactPtr& from, const std::string& name, bool requested)
    {
        const int id = m_Engine.Incoming(from, name, 1000);
        Record(id).m_Requested = requested;
        m_Model->OnIncoming(id);
        Record(id).m_Decision = CFileTransfer::DecisionAccepted;
        Drop(id);
        Select(id);
        return id;
    }

    CFileTransfer& Record(int id) { return *m_Engine.GetTransfer(id); }
    const CTransferRow& RowOf(int id)
    {
        const int index = m_Model->FindRowById(id);
        EXPECT_GE(index, 0) << "no row for " << id;
        return m_Model->GetRows().at(static_cast<std::size_t>(std::max(index, 0)));
    }
    std::string StatusOf(int id) { return RowOf(id).GetStatus(); }
    std::string RemainingOf(int id) { return RowOf(id).m_Cells[ColumnRemaining]; }
    void Select(int id) { m_Model->Select(m_Model->FindRowById(id)); }

    // The sending loop connected and data flowed for a while.
    void Connect(int id)
    {
        m_Engine.Find(id)->m_Connected = true;
        m_Model->OnConnected(id);
    }
    void Flow(int id, std::uint32_t position)
    {
        CFileTransfer& transfer = Record(id);
        transfer.m_Decision = CFileTransfer::DecisionAccepted;
        transfer.m_StartTime = static_cast<std::int32_t>(m_Now);
        transfer.m_Position = position;
        m_Engine.Opened(id);
        m_Model->OnQueued(id);
        m_Model->OnProgress(id);
    }
    // The download's run left `length` bytes in the file at `path`, and said so as it ended.
    void LeavePart(int id, const std::string& path, std::uint64_t length)
    {
        EXPECT_TRUE(FileTransferTest::WriteTestFile(path, length));
        Record(id).SetPath(path);
        Record(id).SetFileIdentity(ReadFileIdentity(path).value_or(CFileIdentity()), true);
    }
    // The run's end as the engine reports it; a report the engine swallows never reaches the model.
    void End(int id, CFakeTransferEngine::EEnd end)
    {
        if (m_Engine.TakeEnd(id, end))
            Deliver(id, end);
    }
    // A report the engine has sent reaches the model.
    void Deliver(int id, CFakeTransferEngine::EEnd end)
    {
        m_Engine.Delivered(id);
        switch (end) {
        case CFakeTransferEngine::EEnd::Complete:
            m_Model->OnComplete(id);
            break;
        case CFakeTransferEngine::EEnd::Disconnected:
            m_Model->OnDisconnected(id);
            break;
        case CFakeTransferEngine::EEnd::CantConnect:
            m_Model->OnCantConnect(id);
            break;
        }
    }
    void Drop(int id) { End(id, CFakeTransferEngine::EEnd::Disconnected); }
    void CannotConnect(int id) { End(id, CFakeTransferEngine::EEnd::CantConnect); }
    CFakeChatTimer* RetryTimer() { return m_Timers.m_Live.empty() ? nullptr : m_Timers.m_Live.front(); }

    FileTransferTest::CTempFolder m_Temp;
    std::string m_Folder;
    ContactPtr m_Bob;
    ContactPtr m_Carol;
    CFakeTransferEngine m_Engine;
    CTransferSettings m_Settings;
    std::int64_t m_Now = 1700000000;
    std::int64_t m_Milliseconds = 5000;
    std::int64_t m_ResumeAnswerMilliseconds = 30000;
    CChatTimers m_Timers;
    std::unique_ptr<CFileTransferModel> m_Model;
    std::vector<std::string> m_Errors;
    std::vector<std::string> m_Information;
    std::vector<int> m_Asked;
    std::vector<int> m_ClosedDialogs;
    std::vector<std::string> m_Requests;
    std::vector<std::string> m_Opened;
    bool m_OpenResult = true;
    int m_ManagerShown = 0;
    int m_Sounds = 0;
};
