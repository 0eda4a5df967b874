// The reference for the timeline's scroll: the same 10,000 texts in a bare virtualised list (same
// library, oldest at the top, one plain bubble per row), nothing else on the page.
import { createElement as h } from 'react';
import { createRoot } from 'react-dom/client';
import { Virtuoso } from 'react-virtuoso';
import { messages } from '../records.mjs';

const rows = messages('w00000000000000000000001', 10_000).reverse();

function Row(index) {
  const message = rows[index];
  const own = index % 2 === 0;
  return h(
    'div',
    { 'data-row': index, style: { display: 'flex', justifyContent: own ? 'flex-end' : 'flex-start', padding: '4px 16px' } },
    h('div', { style: { maxWidth: '60%', padding: '8px 12px', borderRadius: 12, background: own ? '#d0ebff' : '#f1f3f5' } }, message.content),
  );
}

createRoot(document.getElementById('list')).render(
  h(Virtuoso, { style: { height: '100%' }, totalCount: rows.length, initialTopMostItemIndex: rows.length - 1, itemContent: Row, increaseViewportBy: 200 }),
);
