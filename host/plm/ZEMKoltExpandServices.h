#pragma once
// Expansion settings: which attributes a query on a type returns.
#include "host/plm/ZEMIImmSelectClause.h"

// Bits of the type mask of CompleteSelectClause.
enum ZEMImmTypeMask {
  ZEMImmTypeMask_None = 0,
  ZEMImmTypeMask_Attributes = 2,  // the attributes the dictionary marks for the select clause
};

class ZEMKoltExpandServices {
 public:
  // For every type of the clause, adds the attributes (inherited, then own) that the
  // dictionary puts in a select clause, when the mask asks for attributes. Fails without a
  // clause or for a type that is not in the current dictionary.
  static HRESULT CompleteSelectClause(int typeMask, ZEMIImmSelectClause* clause);
};
