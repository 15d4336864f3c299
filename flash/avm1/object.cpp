/*
 * Keeps properties in a vector in creation order, with a hash from key to vector index. Removing a
 * property marks its entry dead and clears it, so the indexes in the hash stay valid; add squeezes
 * dead entries out before appending once there are many.
 */
#include "flash/avm1/object.h"

namespace orv::flash::avm1 {

Property *PropertyMap::find(const QString &key)
{
    const auto it = index_.constFind(key);
    return it == index_.constEnd() ? nullptr : &entries_[size_t(*it)].prop;
}

const Property *PropertyMap::find(const QString &key) const
{
    const auto it = index_.constFind(key);
    return it == index_.constEnd() ? nullptr : &entries_[size_t(*it)].prop;
}

Property &PropertyMap::add(const QString &key, const QString &name, Property p)
{
    // Compacting runs before the new index is taken: with 40 entries and 21 dead, 21 > 16 and 42 >
    // 40, so 19 remain and the new entry gets index 19.
    if (dead_ > 16 && dead_ * 2 > int(entries_.size()))
        compact();
    index_.insert(key, int(entries_.size()));
    entries_.push_back(Entry{key, name, std::move(p), true});
    return entries_.back().prop;
}

bool PropertyMap::remove(const QString &key)
{
    const auto it = index_.constFind(key);
    if (it == index_.constEnd())
        return false;
    Entry &e = entries_[size_t(*it)];
    e.live = false;
    e.prop = Property();
    index_.erase(it);
    ++dead_;
    // Once the last live property is gone, all dead entries are dropped at once.
    if (index_.isEmpty()) {
        entries_.clear();
        dead_ = 0;
    }
    return true;
}

void PropertyMap::clear()
{
    entries_.clear();
    index_.clear();
    dead_ = 0;
}

void PropertyMap::compact()
{
    std::vector<Entry> kept;
    kept.reserve(index_.size());
    for (Entry &e : entries_)
        if (e.live) {
            index_[e.key] = int(kept.size());
            kept.push_back(std::move(e));
        }
    entries_ = std::move(kept);
    dead_ = 0;
}

} // namespace orv::flash::avm1
