/*
 * Joins the fields untrimmed, so differing blanks make two records unequal.
 */
#include "instrument/discovery/ResourceRecord.h"

std::string ResourceRecord::ToString() const
{
    return model + " #" + serialNumber + " " + interfaceName;
}
