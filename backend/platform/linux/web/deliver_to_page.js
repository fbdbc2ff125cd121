// Hands one message of the back end to the page's listeners (listenToBackend in ui/src/lib/invoke.ts).
// web_window_page_message.cc runs this as the body of an async function, in the main world of the top frame,
// with three arguments: `origin`, the app's own origin; `name`, the message's name; `payload`, its JSON text.
// The window checked the origin before sending; it is checked again here, where the page is known for sure,
// as another page may have come in between.
const here = location.href;
if (here !== origin && !here.startsWith(`${origin}/`)) return false;
window.dispatchEvent(new CustomEvent('hoonk:backend', { detail: { name, payload: JSON.parse(payload) } }));
return true;
