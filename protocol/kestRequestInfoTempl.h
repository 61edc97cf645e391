#pragma once
// A request that carries exactly one payload record under the presence word "Obj".

#include "protocol/XMLStore.h"
#include "protocol/kestRequestInfo.h"

template <typename T> class kestRequestInfoTempl : public kestRequestInfo
{
public:
    explicit kestRequestInfoTempl(int requestCode) : m_requestCode(requestCode) {}
    ~kestRequestInfoTempl() override
    {
        if (m_owns)
            delete m_payload;
    }
    kestRequestInfoTempl(const kestRequestInfoTempl&) = delete;
    kestRequestInfoTempl& operator=(const kestRequestInfoTempl&) = delete;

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

    int IsValid() const override { return 1; }
    int GetRequestCode() const override { return m_requestCode; }

    int Write(XMLStore& store) const override
    {
        if (!store.IsWriting())
            return 0;
        kestRequestInfo::Write(store);
        if (store.WriteBool("Obj", m_payload != nullptr))
            static_cast<const XMLObj*>(m_payload)->Write(store);
        return 1;
    }

    int Read(XMLStore& store) override
    {
        if (!store.IsReading())
            return 0;
        kestRequestInfo::Read(store);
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
    int m_requestCode;
};
