// The native menu's own items by the id the host sends, and what each does
// in the page. The desktop adapter acts on these rows; the page's action
// table takes the ids of the rows that are its actions. The zoom items are
// the host's alone and never reach the page.
//   click     the control the adapter clicks
//   find      opens find in the page
//   fontStep  added to the text size
//   theme     the appearance the adapter selects
//   action    the id is also one of the page's actions
//   host      handled by the host, never forwarded
//   focus     the control the item hands the focus to (else the one that
//             has it keeps it, said again)
//   settles   its action, when it runs as a workspace operation, hands the
//             focus over itself once it ends
export const MENU_ITEMS = Object.freeze([
  { id: 'new', click: 'btnNew', action: true, settles: true },
  { id: 'open', click: 'btnOpen', action: true },
  { id: 'save-as', click: 'btnDownload', action: true },
  { id: 'find', find: true, action: true, focus: 'findInput' },
  { id: 'view-write', click: 'viewWrite', action: true, focus: 'editor' },
  { id: 'view-review', click: 'viewReview', action: true, focus: 'viewReview' },
  { id: 'font-inc', fontStep: 1 },
  { id: 'font-dec', fontStep: -1 },
  { id: 'zoom-in', host: true },
  { id: 'zoom-out', host: true },
  { id: 'zoom-reset', host: true },
  { id: 'zoom-200', host: true },
  { id: 'theme-system', theme: 'system' },
  { id: 'theme-light', theme: 'light' },
  { id: 'theme-dark', theme: 'dark' },
].map((row) => Object.freeze(row)));
