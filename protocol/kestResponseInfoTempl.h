#pragma once
// A response that carries exactly one payload record under the presence word
// "Obj". The connection methods lend the caller's record, so a read fills it
// in place and nothing of it is freed with the response.

#include "protocol/XMLStore.h"
#include "protocol/kestResponseInfo.h"

template <typename T> class kestResponseInfoTempl : public kestResponseInfo
{
public:
    kestResponseInfoTempl() = default;
    ~kestResponseInfoTempl() override
    {
        if (m_owns)
            delete m_payload;
    }
    kestResponseInfoTempl(const kestResponseInfoTempl&) = delete;
    kestResponseInfoTempl& operator=(const kestResponseInfoTempl&) = delete;

    // Returns the previous payload without deleting it, even when it was owned.
    T* SetPayload(T* payload, bool owns)
    {
        T* previous = m_payload;
        m_payload = payload;
        m_owns = owns;
        return previous;
    }
    // Refuses a null record; a record the object made itself is freed when
    // another takes its place.
    bool InstallPayload(T* payload, bool owns)
    {
        if (!payload)
            return false;
        const bool ownedBefore = m_owns;
        T* previous = SetPayload(payload, owns);
        if (ownedBefore && previous != payload)
            delete previous;
        return true;
    }
    T* GetPayload() const { return m_payload; }
    bool OwnsPayload() const { return m_owns; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        kestResponseInfo::Write(store);
        if (store.WriteBool("Obj", m_payload != nullptr))
            static_cast<const XMLObj*>(m_payload)->Write(store);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        kestResponseInfo::Read(store);
        if (store.ReadBool("Obj")) {
            if (!m_payload) {
                m_payload = new T();
                m_owns = true;
            }
            static_cast<XMLObj*>(m_payload)->Read(store);
        }
        return 1;
    }

private:
    T* m_payload = nullptr;
    bool m_owns = false;
};
