// The view as a script of its own: it offers the ObjectView class to the
// page's app.js, which starts before it.
import { ObjectView } from '../lib/view.js';

self.TolvaranObjectView = ObjectView;
