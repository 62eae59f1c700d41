// The view as a script of its own, with the exporters: it offers the
// ObjectView class and exportObjects to the page's app.js, which starts
// before it. One script for both, so that the site holds one copy of
// three.js (two copies would be twice the bytes, and three.js warns of them).
import { exportObjects } from '../lib/exports.js';
import { ObjectView } from '../lib/view.js';

self.TolvaranObjectView = ObjectView;
self.TolvaranExports = { exportObjects };
