// The demonstration's administrator password, a setting of config/demo.json rather than a literal in the code.
// Only its digest is stored; the text itself is shown once to the user in the demo alert and never logged.
import demo from '../../config/demo.json';

export const demoAdminPassword: string = demo.demoAdminPassword;
