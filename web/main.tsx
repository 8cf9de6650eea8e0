// Entry of the page: loads the style sheet and mounts the user interface into #root, once.
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './assets/index.css';

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <div className="center h-screen font-sans text-steel-blue-800">Vantrel</div>
  </StrictMode>,
);
