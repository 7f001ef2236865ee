/*
 * Holds the custom-button descriptors in function-local statics built on first use, with a list of
 * ids beside the map that gives the order of registration, so the two must be changed together.
 */
#include "oxctl/toolbar/OXCoolToolBarRegistry.h"

std::map<int, OXCUSTOMBUTTONDESCRIPTOR>& OXCustomButtonRegistry()
{
    static std::map<int, OXCUSTOMBUTTONDESCRIPTOR> registry;
    return registry;
}

std::vector<int>& OXCustomButtonRegistryIds()
{
    static std::vector<int> ids;
    return ids;
}

void _tagOXCUSTOMBUTTONDESCRIPTOR::Save(OXByteWriter& writer) const
{
    writer.WriteInt(m_nWidth);
    writer.WriteInt(m_nHeight);
    writer.WriteInt(m_nFlags);
    writer.WriteInt(m_nImageIndex);
}

bool _tagOXCUSTOMBUTTONDESCRIPTOR::Load(OXByteReader& reader)
{
    // All four values are read before any member changes, so a short input leaves the descriptor
    // as it was.
    int values[4];
    for (int& value : values)
        if (!reader.ReadInt(value))
            return false;
    m_nWidth = values[0];
    m_nHeight = values[1];
    m_nFlags = values[2];
    m_nImageIndex = values[3];
    return true;
}

void OXRegisterCustomButton(const OXCUSTOMBUTTONDESCRIPTOR& descriptor)
{
    // A repeated id replaces its descriptor but keeps its first position: registering 5, 7, 5
    // leaves the ids 5, 7.
    if (!OXCustomButtonRegistry().count(descriptor.m_nID))
        OXCustomButtonRegistryIds().push_back(descriptor.m_nID);
    OXCustomButtonRegistry()[descriptor.m_nID] = descriptor;
}

void OXClearCustomButtonRegistry()
{
    OXCustomButtonRegistry().clear();
    OXCustomButtonRegistryIds().clear();
}
