// The exporters as a script of their own, which the page's app.js loads
// the first time an export is asked for: three.js's exporters are not read
// for a page that never exports.
import { exportObjects } from '../lib/exports.js';

self.TolvaranExports = { exportObjects };
