#pragma once
// Who may do what. A request runs either without a session, in the session
// of an organisation user (User.Role = urMO), or in the session of an account
// of the Admin group; every other account gets no more than no session.

#include <cstdint>
#include <string_view>

#include "Model.h"

struct TAccess {
  enum class Kind { Anonymous, Organisation, Admin };
  Kind Level = Kind::Anonymous;
  int64_t MO = 0;  // the organisation of an organisation user

  bool IsAdmin() const { return Level == Kind::Admin; }

  // table is nullptr for a table outside the model (sqlite_master and the like).
  bool CanRead(const TableDescriptor* table) const {
    if (Level == Kind::Admin) return true;
    if (!table) return false;
    if (Level == Kind::Anonymous) return table->Name == "Options";
    return table->Name != "User" && table->Name != "AuthGroup";
  }

  // Table level only: an organisation user may in addition touch only the
  // rows whose MO column holds the user's organisation (see OwnsRow).
  bool CanWrite(const TableDescriptor& table) const {
    if (Level == Kind::Admin) return true;
    if (Level == Kind::Anonymous) return false;
    return table.Name == "Recs" || table.Name == "Options";
  }

  bool NeedsRowCheck() const { return Level == Kind::Organisation; }
  bool OwnsRow(int64_t rowMO) const { return Level == Kind::Admin || rowMO == MO; }
};
