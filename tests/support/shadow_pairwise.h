// The plain pairwise search for the neighbours of a shadow caster's
// triangles: every pair once, in order. The engine links edges through a map
// instead; the tests compare its links against this search and the shadow
// benchmark measures both.
#pragma once

#include <vector>

#include "engine/render/shadow_object.h"

namespace shadow_reference {

// True when i's edge ei joins the same positions as j's edge ej, running the
// other way.
inline bool Opposite(const ShadowTriangle& i, int ei, const ShadowTriangle& j, int ej) {
  const float* p = i.local_pos[ei];
  const float* q = i.local_pos[(ei + 1) % 3];
  const float* jq = j.local_pos[ej];
  const float* jp = j.local_pos[(ej + 1) % 3];
  return p[0] == jp[0] && p[1] == jp[1] && p[2] == jp[2] && q[0] == jq[0] && q[1] == jq[1] &&
         q[2] == jq[2];
}

// Every pair i < j, in order of i then j; each edge of j with no link yet
// against the first free edge of i running the other way.
inline void PairwiseLinks(std::vector<ShadowTriangle*>& t) {
  for (ShadowTriangle* r : t)
    for (int e = 0; e < 3; ++e) r->nb[e] = -1;
  const int n = static_cast<int>(t.size());
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      for (int ej = 0; ej < 3; ++ej) {
        if (t[j]->nb[ej] != -1) continue;
        for (int ei = 0; ei < 3; ++ei)
          if (t[i]->nb[ei] == -1 && Opposite(*t[i], ei, *t[j], ej)) {
            t[i]->nb[ei] = j;
            t[j]->nb[ej] = i;
            break;
          }
      }
}

}  // namespace shadow_reference
