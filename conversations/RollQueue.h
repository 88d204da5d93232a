#pragma once
// CRollQueue: the "&Roll" feature of the grouped conversation window, without the window. With
// Roll on, conversations that receive messages wait in a queue, oldest first, and each answer (or
// Enter on an empty input) moves on to the next one. The model also keeps which conversation is
// current (selected in the list) and which one the user last chose (focused by hand or by a
// switch); a conversation the user chose is not taken away from him by an arriving message.
//
// Conversations are named by their contact's user id; 0 is none. The window asks the model
// what to do and does it: switching is the window's, and it tells the model through Select.
// Plain C++, main thread only.
#include <cstdint>
#include <deque>
#include <string>

class CRollQueue
{
public:
    // The product's own contact: it cannot be answered, and nothing waits for it.
    static constexpr std::int32_t SystemContactId = 5;

    bool IsOn() const { return m_On; }
    void SetOn(bool on) { m_On = on; }
    std::int32_t GetCurrent() const { return m_Current; }
    std::int32_t GetChosen() const { return m_Chosen; }
    const std::deque<std::int32_t>& GetWaiting() const { return m_Waiting; }
    bool IsWaiting(std::int32_t id) const;

    // The list's selection became `id` (0: none). The conversation left behind has been seen and
    // stops waiting. `chosen`: the item was focused, by the user or by a switch.
    void Select(std::int32_t id, bool chosen);
    // A message (an offline or away message, a finished file, a first whiteboard change) arrived
    // for `id`. True when the window should switch to it now: Roll is on, nothing waits, and the
    // user either chose the system contact or has chosen nothing since his last answer and is not
    // typing. With Roll on, `id` then waits (once).
    bool OnMessageArrived(std::int32_t id, bool inputEmpty);
    // The user answered `id` (or pressed Enter on an empty input there): it stops waiting and
    // the next waiting conversation is the one to switch to; 0 when none waits or Roll is off.
    std::int32_t RollToNext(std::int32_t id);
    // "&Roll" was chosen (either way): nothing waits any more.
    void Clear() { m_Waiting.clear(); }
    // The conversation was closed.
    void Remove(std::int32_t id);

    // The sending line under the display for the conversation `id` with the contact's alias:
    // "Sending to: <alias>", with "(Press enter to skip)" while others wait and the input is
    // empty, or "(Press enter for no response)" when this one alone waits. The system contact
    // cannot be answered: when it alone waits it stops waiting instead. Empty for id 0.
    std::string SendingLine(std::int32_t id, const std::string& alias, bool inputEmpty);

private:
    bool m_On = false;
    std::deque<std::int32_t> m_Waiting;
    std::int32_t m_Current = 0;
    std::int32_t m_Chosen = 0;
};
