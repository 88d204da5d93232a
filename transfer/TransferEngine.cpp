#include "transfer/TransferEngine.h"

#include "peer/FileTransferRegistry.h"

int CRegistryTransferEngine::Offer(const CTransferOffer& offer)
{
    CFileTransferRegistry::COffer made;
    made.m_Contact = offer.m_Contact;
    made.m_Path = offer.m_Path;
    made.m_OfferedName = offer.m_OfferedName;
    made.m_Description = offer.m_Description;
    made.m_Requested = offer.m_Shared;
    made.m_Queued = offer.m_Queued;
    made.m_SenderName = offer.m_SenderName;
    return m_Registry.OfferFile(made);
}

bool CRegistryTransferEngine::Release(int id)
{
    return m_Registry.ReleaseQueued(id);
}

ETransferRestart CRegistryTransferEngine::Restart(int id, bool queued, bool delayed)
{
    return m_Registry.RestartTransfer(id, queued, delayed);
}

bool CRegistryTransferEngine::Stop(int id)
{
    return m_Registry.StopTransfer(id);
}

void CRegistryTransferEngine::Forget(int id)
{
    m_Registry.ForgetTransfer(id);
}

bool CRegistryTransferEngine::HasEnded(int id) const
{
    const CFileTransferRegistry::CEntry* entry = m_Registry.FindTransfer(id);
    return entry && CFileTransferRegistry::IsEnded(entry->m_Status) && !entry->m_RestartWhenGone;
}

bool CRegistryTransferEngine::HasConnection(int id) const
{
    const CFileTransferRegistry::CEntry* entry = m_Registry.FindTransfer(id);
    return entry && entry->m_Connection;
}

std::shared_ptr<CFileTransfer> CRegistryTransferEngine::GetTransfer(int id) const
{
    const CFileTransferRegistry::CEntry* entry = m_Registry.FindTransfer(id);
    return entry ? entry->m_Transfer : nullptr;
}

ContactPtr CRegistryTransferEngine::GetContact(int id) const
{
    const CFileTransferRegistry::CEntry* entry = m_Registry.FindTransfer(id);
    return entry ? entry->m_Contact : nullptr;
}

bool CRegistryTransferEngine::IsSending(int id) const
{
    const CFileTransferRegistry::CEntry* entry = m_Registry.FindTransfer(id);
    return entry && entry->m_Sending;
}

bool CRegistryTransferEngine::IsConnected(int id) const
{
    const CFileTransferRegistry::CEntry* entry = m_Registry.FindTransfer(id);
    return entry && entry->m_Connection && entry->m_Connection->IsConnected();
}

void CRegistryTransferEngine::SetSpeed(int speed)
{
    m_Registry.SetSpeed(speed);
}
