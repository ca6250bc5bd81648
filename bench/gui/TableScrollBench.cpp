// One scroll step of a table view: setContentOffset by one cell, which recycles the cell that left and asks
// the data source for the one that came in. The fill is bound by the visible cells and finds them by binary
// search, so a table of 100,000 cells should step about as fast as one of 100.
#include <benchmark/benchmark.h>

#include "engine/foundation/CCAutoreleasePool.h"
#include "engine/gui/CCTableView.h"

using namespace stage2d;
using namespace stage2d::extension;

namespace {

class Source : public CCTableViewDataSource {
public:
    explicit Source(unsigned int count) : count(count) {}
    CCSize cellSizeForTable(CCTableView*) override { return CCSize(200, 40); }
    unsigned int numberOfCellsInTableView(CCTableView*) override { return count; }
    CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int) override {
        CCTableViewCell* cell = table->dequeueCell();
        return cell ? cell : CCTableViewCell::create();
    }
    unsigned int count;
};

void BM_TableScrollStep(benchmark::State& state) {
    Source source(static_cast<unsigned int>(state.range(0)));
    CCTableView* table = CCTableView::create(&source, CCSize(200, 200));
    table->retain();
    // Somewhere in the middle, stepping one cell down and up again.
    const float middle = -20.0f * static_cast<float>(state.range(0)) + 10.0f;
    table->setContentOffset(CCPoint(0, middle));
    bool down = true;
    int sinceDrain = 0;
    for (auto _ : state) {
        table->setContentOffset(CCPoint(0, down ? middle - 40.0f : middle));
        down = !down;
        if (++sinceDrain == 4096) {
            CCPoolManager::sharedPoolManager()->pop();
            sinceDrain = 0;
        }
    }
    table->release();
    CCPoolManager::sharedPoolManager()->pop();
}

BENCHMARK(BM_TableScrollStep)->Arg(100)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
