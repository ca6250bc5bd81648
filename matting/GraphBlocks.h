#pragma once
// Block allocators of the max-flow graph: Block<T> hands out runs of consecutive elements from a chain of
// blocks (the list of nodes whose segment changed), DBlock<T> single elements with a free list (the orphan
// list). Both keep their memory until they are reset or destroyed, so a run of the flow allocates rarely.

#include <cstdlib>
#include <new>

namespace matting {

template <typename Type>
class Block {
 public:
  // errorFunction is called with "Not enough memory!" before the process exits when memory runs out.
  explicit Block(int size, void (*errorFunction)(char*) = nullptr) : m_nBlockSize(size < 1 ? 1 : size), m_fnError(errorFunction) {}
  ~Block() { freeAll(); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

  // num consecutive elements; moves on to the next block of the chain when they do not fit in the current one.
  Type* New(int num = 1) {
    if (!m_pLast || m_pLast->current + num > m_pLast->last) {
      if (m_pLast && m_pLast->next) {
        m_pLast = m_pLast->next;
      } else {
        int count = num > m_nBlockSize ? num : m_nBlockSize;
        BlockStruct* next = static_cast<BlockStruct*>(std::malloc(sizeof(BlockStruct) + sizeof(Type) * count));
        if (!next) outOfMemory();
        next->current = next->data();
        next->last = next->current + count;
        next->next = nullptr;
        if (m_pLast)
          m_pLast->next = next;
        else
          m_pFirst = next;
        m_pLast = next;
      }
    }
    Type* t = m_pLast->current;
    m_pLast->current += num;
    return t;
  }

  // Iteration over the elements handed out so far, in order; null at the end.
  Type* ScanFirst() {
    for (m_pScan = m_pFirst; m_pScan; m_pScan = m_pScan->next) {
      m_pScanItem = m_pScan->data();
      if (m_pScanItem < m_pScan->current) return m_pScanItem++;
    }
    return nullptr;
  }
  Type* ScanNext() {
    while (m_pScan && m_pScanItem >= m_pScan->current) {
      m_pScan = m_pScan->next;
      if (!m_pScan) return nullptr;
      m_pScanItem = m_pScan->data();
    }
    return m_pScan ? m_pScanItem++ : nullptr;
  }

  // Forgets every element but keeps the blocks for reuse.
  void Reset() {
    for (BlockStruct* b = m_pFirst; b; b = b->next) b->current = b->data();
    m_pLast = m_pFirst;
  }

 private:
  struct BlockStruct {
    Type* current;
    Type* last;
    BlockStruct* next;
    Type* data() { return reinterpret_cast<Type*>(this + 1); }
  };
  static_assert(sizeof(BlockStruct) % alignof(Type) == 0, "block header must keep elements aligned");

  [[noreturn]] void outOfMemory() {
    if (m_fnError) {
      char message[] = "Not enough memory!";
      m_fnError(message);
    }
    std::exit(1);
  }
  void freeAll() {
    while (m_pFirst) {
      BlockStruct* next = m_pFirst->next;
      std::free(m_pFirst);
      m_pFirst = next;
    }
    m_pLast = nullptr;
  }

  int m_nBlockSize;
  void (*m_fnError)(char*);
  BlockStruct* m_pFirst = nullptr;
  BlockStruct* m_pLast = nullptr;
  BlockStruct* m_pScan = nullptr;
  Type* m_pScanItem = nullptr;
};

template <typename Type>
class DBlock {
 public:
  explicit DBlock(int size, void (*errorFunction)(char*) = nullptr) : m_nBlockSize(size < 1 ? 1 : size), m_fnError(errorFunction) {}
  ~DBlock() {
    while (m_pFirst) {
      BlockStruct* next = m_pFirst->next;
      std::free(m_pFirst);
      m_pFirst = next;
    }
  }
  DBlock(const DBlock&) = delete;
  DBlock& operator=(const DBlock&) = delete;

  Type* New() {
    if (!m_pFree) {
      BlockStruct* next = static_cast<BlockStruct*>(std::malloc(sizeof(BlockStruct) + sizeof(Item) * m_nBlockSize));
      if (!next) {
        if (m_fnError) {
          char message[] = "Not enough memory!";
          m_fnError(message);
        }
        std::exit(1);
      }
      next->next = m_pFirst;
      m_pFirst = next;
      Item* items = next->data();
      for (int k = 0; k < m_nBlockSize - 1; ++k) items[k].nextFree = &items[k + 1];
      items[m_nBlockSize - 1].nextFree = nullptr;
      m_pFree = items;
    }
    Item* item = m_pFree;
    m_pFree = item->nextFree;
    return &item->t;
  }
  void Delete(Type* t) {
    Item* item = reinterpret_cast<Item*>(t);
    item->nextFree = m_pFree;
    m_pFree = item;
  }

 private:
  union Item {
    Type t;
    Item* nextFree;
  };
  struct BlockStruct {
    BlockStruct* next;
    Item* data() { return reinterpret_cast<Item*>(this + 1); }
  };
  int m_nBlockSize;
  void (*m_fnError)(char*);
  BlockStruct* m_pFirst = nullptr;
  Item* m_pFree = nullptr;
};

}  // namespace matting
