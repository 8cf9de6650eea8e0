// What a render failure shows in place of a blank window: a short message and a way back to a screen that draws.
// The failure goes to the console; the way back shows another screen first, then draws the children again.
import { Component, type ErrorInfo, type ReactNode } from 'react';
import { mergeClassNames } from '@/model/class-names';
import { Button } from '@/shell/ui/button';

interface ErrorBoundaryProps {
  children: ReactNode;
  /** The way back's label, such as "Retour au Boathouse". */
  backLabel: string;
  /** Shows the screen the way back leads to; called before the children are drawn again. */
  back: () => void;
  className?: string;
}

export class ErrorBoundary extends Component<ErrorBoundaryProps, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error('Render failure:', error, info.componentStack);
  }

  private back = () => {
    this.props.back();
    this.setState({ failed: false });
  };

  render() {
    if (!this.state.failed) return this.props.children;
    return (
      <div
        role="alert"
        className={mergeClassNames(
          'flex h-full flex-col items-center justify-center gap-4 bg-white p-4',
          this.props.className,
        )}
      >
        <p className="font-medium">Une erreur est survenue : cet écran n&apos;a pas pu s&apos;afficher.</p>
        <Button type="button" onClick={this.back}>
          {this.props.backLabel}
        </Button>
      </div>
    );
  }
}
