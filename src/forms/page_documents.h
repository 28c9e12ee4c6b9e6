#pragma once
// The document memo's text of each page, in a view of the memo made on the
// page's first showing and kept until the next load: a page shown again is
// its view shown again, not a new decoding and layout of its lines.
class TMemo;

// Shows the document lines of page `page` (PageDocs) in `memo`.
void ShowPageDocument(TMemo* memo, int page);
// Forgets every page's text: the project is being loaded or emptied. The
// memo is left empty.
void DropPageDocuments(TMemo* memo);
