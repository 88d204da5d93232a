#pragma once
// Stand-ins for the conversation windows' platform: timers that tick when a test says so, and
// documents parsed from text.
#include "conversations/ChatWindowPlatform.h"
#include "core/XmlDocument.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CFakeChatTimer;

inline std::unique_ptr<CXmlDocument> ParseDocument(const std::string& text)
{
    auto document = std::make_unique<CXmlDocument>();
    if (!document->LoadFromMemory(text.data(), text.size(), "UTF-8"))
        return nullptr;
    return document;
}

// The hand-worked timers of the windows, in the order they were made (each window makes its
// typing timer, then its leave timer).
struct CChatTimers
{
    std::vector<CFakeChatTimer*> m_Live;
};

class CFakeChatTimer : public CConversationTimer
{
public:
    CFakeChatTimer(CChatTimers& timers, std::function<void()> fire) : m_Timers(timers), m_Fire(std::move(fire))
    {
        m_Timers.m_Live.push_back(this);
    }
    ~CFakeChatTimer() override
    {
        m_Timers.m_Live.erase(std::remove(m_Timers.m_Live.begin(), m_Timers.m_Live.end(), this), m_Timers.m_Live.end());
    }
    void Start(int milliseconds, bool oneShot) override
    {
        m_Running = true;
        m_Milliseconds = milliseconds;
        m_OneShot = oneShot;
    }
    void Stop() override { m_Running = false; }
    bool IsRunning() const override { return m_Running; }
    // One tick, as the real timer would give it.
    void Fire()
    {
        if (!m_Running)
            return;
        if (m_OneShot)
            m_Running = false;
        m_Fire();
    }

    int m_Milliseconds = 0;
    bool m_OneShot = false;

private:
    CChatTimers& m_Timers;
    std::function<void()> m_Fire;
    bool m_Running = false;
};
