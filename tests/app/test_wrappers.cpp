// Record wrappers: zeroed records, a zeroed text buffer per text field,
// balanced freeing, and texts the library copies without a terminator.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "device/uVostrelWrappers.h"
#include "qz_vostrel.h"
#include "termsim/Simulator.h"

namespace {

// Leaves freed heap blocks of the sizes the wrappers ask for full of 0xAB, so
// that memory the wrappers forget to clear shows up.
void DirtyHeap(size_t size) {
    std::vector<char*> blocks;
    for (int i = 0; i < 64; ++i) {
        blocks.push_back(new char[size]);
        std::memset(blocks.back(), 0xAB, size);
    }
    for (char* b : blocks) delete[] b;
}

// The text fields of each record.
std::vector<char**> TextFields(_VostrelUser& r) { return {&r.barcode, &r.name}; }
std::vector<char**> TextFields(_VostrelDept& r) { return {&r.name}; }
std::vector<char**> TextFields(_VostrelTax& r) { return {&r.name}; }
std::vector<char**> TextFields(_VostrelOFD& r) { return {&r.address, &r.site, &r.inn}; }
std::vector<char**> TextFields(_VostrelFiscal& r) { return {&r.kktReg, &r.orgInn, &r.fdReg}; }
std::vector<char**> TextFields(_VostrelPosition& r) { return {&r.name}; }

// Every byte of the record outside its text pointers is zero, every text
// points to its own buffer of zero bytes.
template <typename T>
void ExpectFresh(T& record, std::set<const char*>& seen) {
    std::vector<unsigned char> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    for (char** field : TextFields(record)) {
        ASSERT_NE(*field, nullptr);
        EXPECT_TRUE(seen.insert(*field).second) << "a buffer is shared";
        for (int i = 0; i < RecordStringBufferSize; ++i) ASSERT_EQ((*field)[i], 0) << "byte " << i;
        std::memset(bytes.data() + (reinterpret_cast<char*>(field) - reinterpret_cast<char*>(&record)), 0,
                    sizeof(char*));
    }
    // Padding included: the whole record starts zero-filled.
    for (size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 0) << "byte " << i;
}

// Allocators that keep the set of live text buffers around the real pair.
template <typename T, void (*A)(T*), void (*D)(T*)>
struct Tracked {
    static std::multiset<const char*>& Live() {
        static std::multiset<const char*> live;
        return live;
    }
    static int& Allocs() {
        static int n = 0;
        return n;
    }
    static void Alloc(T* r) {
        ++Allocs();
        A(r);
        for (char** f : TextFields(*r)) Live().insert(*f);
    }
    static void Dealloc(T* r) {
        for (char** f : TextFields(*r)) {
            auto it = Live().find(*f);
            ASSERT_NE(it, Live().end()) << "freed a buffer it never gave";
            Live().erase(it);
        }
        D(r);
        for (char** f : TextFields(*r)) EXPECT_EQ(*f, nullptr);
    }
};

template <typename T, void (*A)(T*), void (*D)(T*)>
void CheckList(int count) {
    using Track = Tracked<T, A, D>;
    Track::Allocs() = 0;
    DirtyHeap(sizeof(T) * size_t(count > 0 ? count : 1));
    DirtyHeap(RecordStringBufferSize);
    {
        VostrelList<T, &Track::Alloc, &Track::Dealloc> list(count);
        EXPECT_EQ(list.Count, count);
        ASSERT_NE(list.Items, nullptr);
        EXPECT_EQ(Track::Allocs(), count);
        std::set<const char*> seen;
        for (int i = 0; i < count; ++i) ExpectFresh(list.Items[i], seen);
    }
    EXPECT_TRUE(Track::Live().empty()) << "buffers left after the list";
}

template <typename T, void (*A)(T*), void (*D)(T*)>
void CheckLists() {
    for (int count : {0, 1, 16}) {
        SCOPED_TRACE(std::string(typeid(T).name()) + " count " + std::to_string(count));
        CheckList<T, A, D>(count);
    }
}

TEST(Wrappers, ListsStartZeroedWithAZeroBufferPerTextAndFreeEveryOne) {
    CheckLists<_VostrelUser, &VostrelUserAllocator, &VostrelUserDeallocator>();
    CheckLists<_VostrelDept, &VostrelDeptAllocator, &VostrelDeptDeallocator>();
    CheckLists<_VostrelTax, &VostrelTaxAllocator, &VostrelTaxDeallocator>();
    CheckLists<_VostrelFiscal, &VostrelFiscalAllocator, &VostrelFiscalDeallocator>();
    CheckLists<_VostrelPosition, &VostrelPositionAllocator, &VostrelPositionDeallocator>();
    CheckLists<_VostrelOFD, &VostrelOFDAllocator, &VostrelOFDDeallocator>();
}

TEST(Wrappers, ItemStartsZeroedWithAZeroBufferPerText) {
    using Track = Tracked<_VostrelOFD, &VostrelOFDAllocator, &VostrelOFDDeallocator>;
    Track::Allocs() = 0;
    DirtyHeap(RecordStringBufferSize);
    {
        // On the heap, over dirtied memory, so that a record left uncleared shows.
        DirtyHeap(sizeof(VostrelItem<_VostrelOFD, &Track::Alloc, &Track::Dealloc>));
        auto* item = new VostrelItem<_VostrelOFD, &Track::Alloc, &Track::Dealloc>();
        EXPECT_EQ(Track::Allocs(), 1);
        std::set<const char*> seen;
        ExpectFresh(item->Item, seen);
        delete item;
    }
    EXPECT_TRUE(Track::Live().empty());
}

TEST(Wrappers, NegativeCountHoldsNothing) {
    VostrelDeptList list(-3);
    EXPECT_EQ(list.Count, 0);
    EXPECT_NE(list.Items, nullptr);
}

// The library copies a text of the field's full length without a terminator;
// the zeroed buffer still ends it.
TEST(Wrappers, FullLengthTextsReadBackFromTheLibrary) {
    termsim::Simulator sim;
    termsim::loadDemoImage(sim);
    const uint16_t port = sim.start();
    ASSERT_NE(port, 0);
    DeviceHandle h = qz_vostrel_open("127.0.0.1", port);
    ASSERT_NE(h, nullptr);

    const std::string deptName = "ABCDEFGHIJKL";  // 12 characters
    const std::string address(63, 'a');
    const std::string site = std::string(62, 's') + "!";
    const std::string inn = "123456789012";
    {
        VostrelDeptList depts(16);
        ASSERT_EQ(qz_vostrel_read_depts(h, depts.Items), 0);
        std::memcpy(depts.Items[0].name, deptName.c_str(), deptName.size() + 1);
        depts.Items[0].number = 1;
        ASSERT_EQ(qz_vostrel_write_depts(h, depts.Items), 0);

        VostrelOFDItem ofd;
        ASSERT_EQ(qz_vostrel_read_ofd(h, &ofd.Item), 0);
        std::strcpy(ofd.Item.address, address.c_str());
        std::strcpy(ofd.Item.site, site.c_str());
        std::strcpy(ofd.Item.inn, inn.c_str());
        ASSERT_EQ(qz_vostrel_write_ofd(h, &ofd.Item), 0);
    }
    DirtyHeap(RecordStringBufferSize);
    VostrelDeptList depts(16);
    ASSERT_EQ(qz_vostrel_read_depts(h, depts.Items), 0);
    EXPECT_EQ(std::string(depts.Items[0].name), deptName);
    VostrelOFDItem ofd;
    ASSERT_EQ(qz_vostrel_read_ofd(h, &ofd.Item), 0);
    EXPECT_EQ(std::string(ofd.Item.address), address);
    EXPECT_EQ(std::string(ofd.Item.site), site);
    EXPECT_EQ(std::string(ofd.Item.inn), inn);
    qz_vostrel_close(h);
    sim.stop();
}

}  // namespace
