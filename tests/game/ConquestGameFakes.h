#pragma once
// A game's world for headless tests: one side (CFakeConquestSide) records what its game sends,
// which boxes it shows and which timers run, answers Yes/No boxes from a queue, and hands what it
// sends to its peer's inbox; two linked sides play a game against each other on one clock.
#include "game/ConquestGame.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

class CFakeConquestSide : public CConquestGameHost
{
public:
    struct Timer
    {
        bool m_Running = false;
        int m_Milliseconds = 0;
        bool m_Repeating = false;
    };

    CFakeConquestSide(std::string opponentAlias, std::int64_t& clock)
        : m_Alias(std::move(opponentAlias)), m_Clock(clock)
    {
    }

    static void Link(CFakeConquestSide& a, CFakeConquestSide& b)
    {
        a.m_Peer = &b;
        b.m_Peer = &a;
    }

    // Hands every message waiting for this side to its game, in order.
    void Deliver()
    {
        while (!m_Inbox.empty()) {
            const CConquestMessage message = m_Inbox.front();
            m_Inbox.pop_front();
            m_Game.OnMessage(message);
        }
    }
    void Receive(EConquestMessage kind, const std::string& text) { m_Game.OnMessage({kind, text}); }
    // Fires a running timer as its wx timer would.
    void Fire(EConquestTimer which)
    {
        Timer& timer = m_Timers[static_cast<int>(which)];
        if (!timer.m_Running)
            return;
        if (!timer.m_Repeating)
            timer.m_Running = false;
        if (which == EConquestTimer::ConnectCheck)
            m_Game.OnConnectTimer();
        else
            m_Game.OnKeepAliveTimer();
    }
    const Timer& GetTimer(EConquestTimer which) const { return m_Timers[static_cast<int>(which)]; }
    // "Child text" of every message sent, in order.
    std::vector<std::string> TakeSent()
    {
        std::vector<std::string> sent;
        sent.swap(m_Sent);
        return sent;
    }
    std::vector<std::string> TakeBoxes()
    {
        std::vector<std::string> boxes;
        boxes.swap(m_Boxes);
        return boxes;
    }

    // CConquestGameHost
    std::int64_t Now() override { return m_Clock; }
    void StartTimer(EConquestTimer timer, int milliseconds, bool repeating) override
    {
        m_Timers[static_cast<int>(timer)] = {true, milliseconds, repeating};
    }
    void StopTimer(EConquestTimer timer) override { m_Timers[static_cast<int>(timer)].m_Running = false; }
    void Send(EConquestMessage kind, const std::string& text) override
    {
        m_Sent.push_back(std::string(GetConquestChildName(kind)) + " " + text);
        if (m_Peer && !m_Peer->m_WindowClosed)
            m_Peer->m_Inbox.push_back({kind, text});
    }
    std::string GetOpponentAlias() override { return m_Alias; }
    bool IsOpponentUnreachable() override { return m_Unreachable; }
    void RecordResult(bool won) override { (won ? m_Wins : m_Losses) += 1; }
    void Tell(const std::string& caption, const std::string& text, EConquestIcon icon) override
    {
        OnBox(caption, text, icon);
    }
    bool Ask(const std::string& caption, const std::string& text, EConquestIcon icon) override
    {
        OnBox(caption, text, icon);
        if (m_Answers.empty())
            return m_DefaultAnswer;
        const bool answer = m_Answers.front();
        m_Answers.pop_front();
        return answer;
    }
    void BoardChanged() override { ++m_Repaints; }
    void AlertMove() override { ++m_Alerts; }
    void CloseWindow() override { m_WindowClosed = true; }

    CConquestGame m_Game{*this};
    std::string m_Alias;
    std::deque<CConquestMessage> m_Inbox;
    std::deque<bool> m_Answers;
    bool m_DefaultAnswer = false;
    // Runs once, while the next box is open (messages handled meanwhile, a window closed...).
    std::function<void()> m_WhileBoxOpen;
    std::vector<EConquestIcon> m_Icons;
    bool m_Unreachable = false;
    bool m_WindowClosed = false;
    int m_Wins = 0;
    int m_Losses = 0;
    int m_Alerts = 0;
    int m_Repaints = 0;

private:
    void OnBox(const std::string& caption, const std::string& text, EConquestIcon icon)
    {
        m_Boxes.push_back(caption + ": " + text);
        m_Icons.push_back(icon);
        if (m_WhileBoxOpen) {
            const std::function<void()> run = std::move(m_WhileBoxOpen);
            m_WhileBoxOpen = nullptr;
            run();
        }
    }

    std::int64_t& m_Clock;
    CFakeConquestSide* m_Peer = nullptr;
    Timer m_Timers[2];
    std::vector<std::string> m_Sent;
    std::vector<std::string> m_Boxes;
};
