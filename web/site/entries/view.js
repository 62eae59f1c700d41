// The view as a script of its own: it offers the ObjectView class to the
// page's app.js, which starts before it. The exports are the converter's,
// in the worker (exports.js), so this script holds the site's one copy of
// three.js.
import { ObjectView } from '../lib/view.js';

self.TolvaranObjectView = ObjectView;
