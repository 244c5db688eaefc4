#pragma once
// Whether a log that nobody vouches for (no matching last-write mark) is still exactly
// "<log>", entries as this program saves them, "</log>": then loading, extending and
// saving it would give the same bytes as writing the entry over its closing tag. Reads
// the file once from the start and holds no more than one entry at a time, so a big log
// changed behind the writer's back costs time but not memory.

namespace plandrel {

bool IsCompactLog(int fd);

}  // namespace plandrel
