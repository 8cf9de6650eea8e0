// Closes the window at once.
setTimeout(() => window.__VANTREL_IPC__.invoke('plugin:window|close', { label: 'main' }), 100);
return { closing: true };
